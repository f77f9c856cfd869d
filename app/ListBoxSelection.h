#pragma once

#include "session/TransmitEngine.h"

#include <QListWidget>

// The window's command list box as the transmit engine reaches it.
class ListBoxSelection : public CommandSelection
{
public:
    // list belongs to the caller and must outlive this object.
    explicit ListBoxSelection(QListWidget& list)
        : list_(list)
    { }
    int LineCount() const override { return list_.count(); }
    int Selected() const override
    {
        const QList<QListWidgetItem*> selected = list_.selectedItems();
        return selected.isEmpty() ? -1 : list_.row(selected.front());
    }
    void Select(int index) override { list_.setCurrentRow(index); }

private:
    QListWidget& list_;
};
