#pragma once
// One news item in the news panel: its date, its title (a link to the full
// article when it has a web address) and its description.

#include "app/NewsContainer.h"

#include <QFont>
#include <QFrame>
#include <QString>

#include <memory>

class QLabel;
class QVBoxLayout;

namespace Vorla::GUI {

class NewsItem : public QFrame {
    Q_OBJECT
public:
    NewsItem(std::shared_ptr<Notification> notification, QWidget* parent);

    const std::shared_ptr<Notification>& item() const { return notification; }
    QLabel* dateField() const { return dateLabel; }
    QLabel* titleField() const { return titleLabel; }
    QLabel* descriptionField() const { return descriptionLabel; }

    // The rich text of the title: escaped, inside an anchor only when the
    // link is an http or https address with a host.
    static QString titleHtml(const QString& title, const QString& link);
    // The rich text as it shows in `font`, with everything that would load
    // a resource (images, background images, style sheets) taken out. Rich
    // text from the network must never make a label read a file.
    static QString withoutResources(const QString& html, const QFont& font);
    // The publication date alone in the short format of the language's
    // locale.
    static QString shortDate(const QDateTime& date, const QString& language);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<Notification> notification;
    QVBoxLayout* layout = nullptr;
    QLabel* dateLabel = nullptr;
    QLabel* titleLabel = nullptr;
    QLabel* descriptionLabel = nullptr;
};

} // namespace Vorla::GUI
