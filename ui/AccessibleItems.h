// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessibleWidget>
#include <QHash>
#include <QRect>
#include <QString>

// A widget that paints items of its own (keys, bars) which assistive technology reads one by
// one, each with a name, a description of its values and a place.
class AccessibleItems {
public:
    virtual ~AccessibleItems() = default;
    virtual int AccessibleItemCount() const = 0;
    // What the item stands for, e.g. "C4 (note 60)".
    virtual QString AccessibleItemName(int item) const = 0;
    // Its values now.
    virtual QString AccessibleItemDescription(int item) const = 0;
    // Its place in the widget's coordinates.
    virtual QRect AccessibleItemRect(int item) const = 0;
};

// Makes every widget that is also AccessibleItems show its items as children to assistive
// technology. Call once, after the application object exists; later calls do nothing.
void InstallAccessibleItemsFactory();
