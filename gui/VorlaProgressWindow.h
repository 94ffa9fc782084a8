#pragma once
// A small window with the application icon, a text and a progress bar,
// shown while the filter runs without its main window. Closing it
// (finished(int), 0 through reject()) is how the user stops such a run.

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QVBoxLayout;

class VorlaProgressWindow : public QDialog {
    Q_OBJECT
public:
    // A modal tool window titled title, showing text over a bar of range
    // [min, max] at 0. Callers show it with show() so that it never blocks.
    VorlaProgressWindow(const QString& text, const QString& title, int min, int max, QWidget* parent = nullptr);
    // Empty title and text, range 0-100.
    explicit VorlaProgressWindow(QWidget* parent = nullptr);
    ~VorlaProgressWindow() override;

    QString text() const;
    // What the bar shows.
    int value() const;
    int minimum() const;
    int maximum() const;
    QProgressBar* progressBar() const { return m_progressBar; }

    // updateProgress shows the value behind source (none: null); the
    // caller keeps it alive while the window may poll it.
    void setProgressSource(const unsigned int* source) { progressSource = source; }

public slots:
    // The bar turns busy (range 0-0) until stop().
    void start();
    // Back to the last range set.
    void stop();
    // Also raises the maximum to n when below.
    void setMinimum(int n);
    // Also lowers the minimum to n when above.
    void setMaximum(int n);
    void setValue(int n);
    // Shows the text, then processes pending events without user input so
    // that it is drawn: timers and paints may run inside the call.
    void setText(const QString& text);
    void SetStatus(const QString& text);
    void setRange(int s, int e);
    // Shows the source's value when it changed since the last one shown.
    void updateProgress();

private:
    void setupUi();

    QHBoxLayout* hboxLayout = nullptr;
    QLabel* appIcon = nullptr;
    QVBoxLayout* vboxLayout = nullptr;
    QLabel* statusText = nullptr;
    QProgressBar* m_progressBar = nullptr;

    int m_minimum = 0;
    int m_maximum = 0;
    const unsigned int* progressSource = nullptr;
    int lastValue = -1;
};
