#pragma once

#include <QComboBox>

// A combo box that reports every closing of its list, and whose editability
// goes through the style's editable switch (the current item is kept).
class VorlaComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit VorlaComboBox(QWidget* parent = nullptr);

    void hidePopup() override;
    // Hides QComboBox::setEditable.
    void setEditable(bool editable);

signals:
    void popupHided();
};
