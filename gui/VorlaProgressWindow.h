#pragma once
// A small window with a text and a progress bar, shown while the filter runs
// without its main window. Closing it (finished(int)) is how the user stops
// such a run.

#include <QDialog>

class QLabel;
class QProgressBar;

class VorlaProgressWindow : public QDialog {
    Q_OBJECT
public:
    // Empty title and text, range 0-100, value 0. The window is a modal tool
    // window; callers show it with show() so that it never blocks.
    explicit VorlaProgressWindow(QWidget* parent = nullptr);
    ~VorlaProgressWindow() override;

    // Sets the text, then processes pending events without user input so
    // that the new text is drawn.
    void setText(const QString& text);
    QString text() const;
    void setRange(int minimum, int maximum);
    void setValue(int value);
    int value() const;
    int minimum() const;
    int maximum() const;

private:
    QLabel* m_text = nullptr;
    QProgressBar* m_bar = nullptr;
};
