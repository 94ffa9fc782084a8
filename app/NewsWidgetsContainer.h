#pragma once
// The news panel: the stored news items, newest first, in a scroll area.
// Showing it marks every item read.

#include "app/NewsContainer.h"

#include <QWidget>

#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace Vorla::GUI {

class NewsWidgetsContainer : public QWidget {
    Q_OBJECT
public:
    NewsWidgetsContainer(std::shared_ptr<NewsContainer> container, QWidget* parent);

    QWidget* list() const { return listWidget; }
    QVBoxLayout* listItems() const { return listLayout; }
    QScrollArea* scroller() const { return scrollArea; }

public slots:
    void updateView();

protected:
    bool event(QEvent* event) override;

private:
    std::shared_ptr<NewsContainer> container;
    QScrollArea* scrollArea = nullptr;
    QVBoxLayout* outerLayout = nullptr;
    QWidget* listWidget = nullptr;
    QVBoxLayout* listLayout = nullptr;
};

} // namespace Vorla::GUI
