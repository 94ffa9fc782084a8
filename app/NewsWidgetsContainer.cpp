/*
 * Shows the stored news as a column of NewsItem widgets inside a scroll area. updateView does the
 * work and runs on the store's newsChanged, on an application style change and on the panel's own
 * show and style events. It first marks the news read while the panel is visible, then rebuilds
 * the column from the store, which it shares through a shared_ptr.
 */
#include "app/NewsWidgetsContainer.h"

#include "app/NewsItem.h"
#include "kernel/VorlaApplication.h"
#include "styles/Style.h"

#include <QEvent>
#include <QLayoutItem>
#include <QScrollArea>
#include <QVBoxLayout>

#include <vector>

namespace Vorla::GUI {

NewsWidgetsContainer::NewsWidgetsContainer(std::shared_ptr<NewsContainer> store, QWidget* parent)
    : QWidget(parent), container(std::move(store))
{
    setContentsMargins(0, 0, 2, 2);
    scrollArea = new QScrollArea(this);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    outerLayout = new QVBoxLayout(this);
    outerLayout->setContentsMargins(0, 0, 0, 1);
    outerLayout->addWidget(scrollArea);
    listWidget = new QWidget();
    listLayout = new QVBoxLayout(listWidget);
    listLayout->setContentsMargins(6, 6, 6, 6);
    listLayout->setSpacing(12);
    scrollArea->setWidget(listWidget);

    if (VorlaApplication* app = VorlaApplication::instance())
        connect(app, &VorlaApplication::styleChanged, this, &NewsWidgetsContainer::updateView);
    if (container)
        connect(container.get(), &NewsContainer::newsChanged, this, &NewsWidgetsContainer::updateView);
}

bool NewsWidgetsContainer::event(QEvent* e)
{
    // Qt marks a widget visible before it sends the Show event, so isVisible() already holds in
    // updateView and opening the panel counts as reading.
    if (e->type() == QEvent::StyleChange || e->type() == QEvent::Show)
        updateView();
    return QWidget::event(e);
}

void NewsWidgetsContainer::updateView()
{
    if (!container)
        return;
    // 1. Seen now: the feed object reports the new state, and this panel is
    // rebuilt, through the store's signal.
    if (isVisible() && container->markAllRead()) {
        emit container->newsChanged();
        return;
    }
    // 2.
    std::vector<std::shared_ptr<Notification>> items;
    for (auto it = container->news.rbegin(); it != container->news.rend(); ++it)
        if (it->second)
            items.push_back(it->second);
    if (items.empty())
        return;
    // 3. Newest first.
    while (QLayoutItem* entry = listLayout->takeAt(0)) {
        // takeAt removes only the layout entry; the widget stays a child of listWidget, so it is
        // hidden at once and deleted when control returns to the event loop.
        if (QWidget* widget = entry->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete entry;
    }
    for (const auto& item : items)
        listLayout->addWidget(new NewsItem(item, listWidget));
    if (Style::isModernStyle())
        listWidget->setPalette(listWidget->palette());
    scrollArea->setWidget(listWidget);
    listLayout->update();
}

} // namespace Vorla::GUI
