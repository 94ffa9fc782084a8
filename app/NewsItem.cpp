/*
 * Shows one news item as a date, a title and a description stacked in a frame that the style
 * draws. The feed's text is reworked before it reaches the labels: titleHtml escapes the title and
 * links it only to a web address, and withoutResources parses the description in a document that
 * loads nothing and takes out its images. The labels do not open links themselves; a click goes
 * through openLink. The texts are set once, in the constructor, so a change of language or scale
 * needs a new widget.
 */
#include "app/NewsItem.h"

#include "app/WebLinks.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"

#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QSpacerItem>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace Vorla::GUI {

namespace {

// A document that never loads a resource: style sheets come back empty and
// images as one transparent pixel (a null answer would make Qt open the
// image file itself).
class ResourceFreeDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    // This covers only the parsing in withoutResources. The label later shows the HTML with a
    // document of its own, which is why the image addresses must also be removed from the result.
    QVariant loadResource(int type, const QUrl&) override
    {
        if (type == QTextDocument::ImageResource) {
            QImage none(1, 1, QImage::Format_ARGB32_Premultiplied);
            none.fill(Qt::transparent);
            return none;
        }
        return QString();
    }
};

// Works on the caller's copy of a format; the result says whether that copy has to be written
// back.
template <typename Format>
bool dropBackgroundImage(Format& format)
{
    if (!format.hasProperty(QTextFormat::BackgroundImageUrl))
        return false;
    format.clearProperty(QTextFormat::BackgroundImageUrl);
    return true;
}

// Handles the frame, its cells if it is a table, and then its child frames, so tables nested
// inside cells are reached as well.
void dropFrameImages(QTextFrame* frame)
{
    QTextFrameFormat frameFormat = frame->frameFormat();
    if (dropBackgroundImage(frameFormat))
        frame->setFrameFormat(frameFormat);
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                // cellAt returns the same cell for every position it covers. A cell at row 0,
                // column 0 that spans two columns turns up again at column 1, where its own column
                // is still 0.
                if (cell.row() != row || cell.column() != column)
                    continue; // a spanned cell, met at its origin
                QTextCharFormat cellFormat = cell.format();
                if (dropBackgroundImage(cellFormat))
                    cell.setFormat(cellFormat);
            }
        }
    }
    for (QTextFrame* child : frame->childFrames())
        dropFrameImages(child);
}

QLocale localeOf(const QString& language)
{
    // These are the program's own language codes. "jp" and "cn" are not the ISO codes for Japanese
    // and Chinese, so the code cannot simply be given to QLocale. An unknown or empty code falls
    // back to English.
    static const struct {
        const char* code;
        QLocale::Language language;
    } locales[] = {
        {"ru", QLocale::Russian}, {"de", QLocale::German},   {"fr", QLocale::French},
        {"it", QLocale::Italian}, {"es", QLocale::Spanish},  {"en", QLocale::English},
        {"jp", QLocale::Japanese}, {"cn", QLocale::Chinese}, {"pt", QLocale::Portuguese},
    };
    for (const auto& l : locales)
        if (language == QLatin1String(l.code))
            return QLocale(l.language);
    return QLocale(QLocale::English);
}

QFont newsFont(int designPixels, bool bold)
{
    QFont font(QStringLiteral("Arial"));
    // The cast cuts off the fraction, so 15 at a scale of 1.5 gives 22. The lower bound is there
    // because Qt accepts only pixel sizes above zero.
    font.setPixelSize(std::max(1, int(designPixels * Style::scaleFactor())));
    if (bold)
        font.setWeight(QFont::Bold);
    return font;
}

void openLink(const QString& link)
{
    WebLinks::openWebAddress(QUrl(link, QUrl::StrictMode));
}

} // namespace

// ---- texts ------------------------------------------------------------------------

QString NewsItem::titleHtml(const QString& title, const QString& link)
{
    // Needed even without a link, because the label reads its text as HTML and would take a "<" in
    // a title for markup.
    const QString text = title.toHtmlEscaped();
    if (link.isEmpty())
        return text;
    const QUrl url(link, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // QUrl gives the scheme in lower case, so "HTTP" passes as well. A relative address such as
    // "news/1" has neither scheme nor host and leaves the title as plain text.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return text;
    // Full encoding leaves only ASCII, so the Latin-1 conversion loses nothing. Escaping comes
    // afterwards, because an address may still hold "&" between its query values.
    const QString href = QString::fromLatin1(url.toEncoded(QUrl::FullyEncoded)).toHtmlEscaped();
    // Both values go in with a single arg call. With chained calls, a "%2F" in the address would
    // be taken for the second place marker.
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href, text);
}

QString NewsItem::withoutResources(const QString& html, const QFont& font)
{
    ResourceFreeDocument document;
    // toHtml writes the default font into its output, so this must be the font of the label that
    // will show the text.
    document.setDefaultFont(font);
    document.setHtml(html);

    dropFrameImages(document.rootFrame());

    // Images go, background images of text and blocks lose their address.
    // Positions are collected first and changed from the end backwards, so
    // that a removal leaves the positions still to do where they were.
    struct Span {
        int position;
        int length;
        bool image;
        QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat blockFormat = block.blockFormat();
        QTextCharFormat blockCharFormat = block.charFormat();
        const bool blockImage = dropBackgroundImage(blockFormat);
        const bool blockCharImage = dropBackgroundImage(blockCharFormat);
        // Block formats can be changed right away, since this moves no text. Fragments are only
        // noted, because editing them here would disturb the iterator that is walking them.
        if (blockImage || blockCharImage) {
            QTextCursor cursor(block);
            if (blockImage)
                cursor.setBlockFormat(blockFormat);
            if (blockCharImage)
                cursor.setBlockCharFormat(blockCharFormat);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat())
                spans.push_back({fragment.position(), fragment.length(), true, {}});
            else if (format.hasProperty(QTextFormat::BackgroundImageUrl))
                spans.push_back({fragment.position(), fragment.length(), false, format});
        }
    }
    // With images at positions 3 and 10, removing the one at 10 leaves 3 valid; starting with 3
    // would move the other to 9.
    for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
        QTextCursor cursor(&document);
        cursor.setPosition(span->position);
        cursor.setPosition(span->position + span->length, QTextCursor::KeepAnchor);
        if (span->image) {
            cursor.removeSelectedText();
        } else {
            span->format.clearProperty(QTextFormat::BackgroundImageUrl);
            // setCharFormat replaces the whole format, so the stored copy minus one property goes
            // back and bold or colour is kept. Merging formats could not take a property away.
            cursor.setCharFormat(span->format);
        }
    }
    return document.toHtml();
}

QString NewsItem::shortDate(const QDateTime& date, const QString& language)
{
    return localeOf(language).toString(date.date(), QLocale::ShortFormat);
}

// ---- the widget -------------------------------------------------------------------

NewsItem::NewsItem(std::shared_ptr<Notification> item, QWidget* parent)
    : QFrame(parent), notification(std::move(item))
{
    setFrameShape(QFrame::NoFrame);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(2);
    dateLabel = new QLabel(this);
    titleLabel = new QLabel(this);
    descriptionLabel = new QLabel(this);
    layout->addWidget(dateLabel);
    layout->addWidget(titleLabel);
    layout->addWidget(descriptionLabel);
    // Takes up the spare height, so the labels stay together at the top when the item is taller
    // than its text.
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // 1. Links open through the program's own opener, which takes web pages
    // only.
    for (QLabel* label : {dateLabel, titleLabel, descriptionLabel}) {
        // The format is fixed and not guessed from the content, so whatever is set on these labels
        // must already be HTML.
        label->setTextFormat(Qt::RichText);
        label->setWordWrap(true);
        // With this on, the label would open links itself and not emit linkActivated, which the
        // connection below relies on.
        label->setOpenExternalLinks(false);
    }
    dateLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    for (QLabel* label : {titleLabel, descriptionLabel}) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse |
                                       Qt::LinksAccessibleByKeyboard);
        connect(label, &QLabel::linkActivated, this, &openLink);
    }
    // 2.
    const QFont heading = newsFont(15, true);
    dateLabel->setFont(heading);
    titleLabel->setFont(heading);
    dateLabel->setAlignment(Qt::AlignCenter);
    titleLabel->setAlignment(Qt::AlignCenter);
    const QFont body = newsFont(13, false);
    descriptionLabel->setFont(body);
    // 3.
    const QColor link = palette().color(QPalette::Link);
    for (QLabel* label : {dateLabel, titleLabel}) {
        QPalette p = label->palette();
        // Gives the date and an unlinked title the same colour as a linked one.
        p.setColor(QPalette::WindowText, link);
        label->setPalette(p);
    }
    // A null item leaves a complete but empty widget.
    if (!notification)
        return;
    // 4.
    const VorlaApplication* app = VorlaApplication::instance();
    const QString language = app ? app->currentLanguage() : QString();
    dateLabel->setText(shortDate(notification->pubDate, language).toHtmlEscaped());
    // 5.
    titleLabel->setText(titleHtml(notification->title, notification->link));
    // 6.
    descriptionLabel->setText(withoutResources(notification->description, body));
}

void NewsItem::paintEvent(QPaintEvent* event)
{
    {
        // The inner block ends this painter before QFrame paints, because a widget can have only
        // one active painter at a time.
        QPainter painter(this);
        QStyleOptionFrame option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PrimitiveElement(QStyle::PE_CustomBase + 2), &option, &painter, this);
    }
    QFrame::paintEvent(event);
}

} // namespace Vorla::GUI
