#pragma once
// The preferences dialog of the filter window: interface language, scale
// and style, the initial image zoom, the preview box size, where the hints
// stand, the control-panel lock and the classic algorithm. OK stores every
// value (language, style and scale take effect at once; the window applies
// the rest after the dialog), Default puts the defaults into the controls,
// Cancel stores nothing. Modal, GUI thread only.

#include "app/OptionsUIForm.h"
#include "gui/FileOptionsDialog.h"

#include <QString>

class OptionsUI : public Vorla::GUI::FileOptionsDialog, public Ui::OptionsUIClass {
    Q_OBJECT
public:
    // Builds the dialog from the stored values. Throws without the
    // application object.
    explicit OptionsUI(QWidget* parent = nullptr);

    // The style and scale choosers' data when the dialog was built.
    const QString& initialStyle() const { return initialStyle_; }
    double initialScale() const { return initialScale_; }

public slots:
    void on_btnOk_clicked();
    void on_btnCancel_clicked();
    void on_btnReset_clicked();

private:
    QString initialStyle_;
    double initialScale_ = 0.0;
};
