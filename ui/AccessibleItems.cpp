// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/AccessibleItems.h"

#include <QWidget>

namespace {

// Presents what a widget paints to assistive technology as a list with one entry per item. The
// factory wraps a widget that is also AccessibleItems in a WidgetOfItems, which creates the
// ItemInterface for an index when it is first asked for, registers it with Qt and keeps the id. An
// ItemInterface holds just its parent and its index, so name, description and place are fetched
// from the widget at each question.
class WidgetOfItems;

// One painted item: it has no object of its own and asks its widget for everything.
class ItemInterface : public QAccessibleInterface {
public:
    ItemInterface(WidgetOfItems* parent, int item) : parentInterface(parent), item(item) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override { return {}; }

private:
    WidgetOfItems* parentInterface;
    int item;
};

class WidgetOfItems : public QAccessibleWidget {
public:
    WidgetOfItems(QWidget* widget, AccessibleItems* items) : QAccessibleWidget(widget, QAccessible::List), items(items) {}
    ~WidgetOfItems() override
    {
        // Registered interfaces live in Qt's cache, not in this object; left there, they would
        // keep a pointer to a parent that is gone.
        for (QAccessible::Id id : std::as_const(children))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return items->AccessibleItemCount(); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        if (const auto found = children.constFind(index); found != children.cend())
            return QAccessible::accessibleInterface(*found);
        // The const_cast is needed because child() is const, while the item must hand out a
        // non-const parent.
        auto* created = new ItemInterface(const_cast<WidgetOfItems*>(this), index);
        children.insert(index, QAccessible::registerAccessibleInterface(created));
        return created;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // Searches only the children created so far, comparing pointers; this works because
        // child() returns the registered interface again for an index it has seen.
        for (auto it = children.cbegin(); it != children.cend(); ++it)
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key();
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        // Qt asks in screen coordinates, the items answer in the widget's own.
        const QPoint point = widget()->mapFromGlobal(QPoint(x, y));
        // Later items are painted over earlier ones (black keys over white), so ask them first.
        for (int index = childCount() - 1; index >= 0; --index)
            if (items->AccessibleItemRect(index).contains(point))
                return child(index);
        return nullptr;
    }

    AccessibleItems* items;
    QWidget* Widget() const { return widget(); }

private:
    // Item index to Qt's id for it; mutable because the const child() fills it on demand.
    mutable QHash<int, QAccessible::Id> children;
};

bool ItemInterface::isValid() const { return parentInterface->isValid(); }
QWindow* ItemInterface::window() const { return parentInterface->window(); }
QAccessibleInterface* ItemInterface::parent() const { return parentInterface; }

QString ItemInterface::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Name)
        return parentInterface->items->AccessibleItemName(item);
    if (kind == QAccessible::Description)
        return parentInterface->items->AccessibleItemDescription(item);
    return {};
}

QRect ItemInterface::rect() const
{
    const QRect local = parentInterface->items->AccessibleItemRect(item);
    return QRect(parentInterface->Widget()->mapToGlobal(local.topLeft()), local.size());
}

QAccessibleInterface* Factory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    // A cross-cast: AccessibleItems is no QObject, so qobject_cast cannot find it. Returning null
    // leaves the object to Qt's other factories.
    auto* items = dynamic_cast<AccessibleItems*>(object);
    if (widget == nullptr || items == nullptr)
        return nullptr;
    return new WidgetOfItems(widget, items);
}

}  // namespace

void InstallAccessibleItemsFactory()
{
    static bool installed = false;
    if (!installed)
        QAccessible::installFactory(Factory);
    installed = true;
}
