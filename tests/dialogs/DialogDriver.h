#pragma once

#include "resources/Ids.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

// Drives a dialog's controls by their identifiers, as a user would.

template <class Control> Control* Find(QWidget& dialog, int id)
{
    auto* control = dialog.findChild<Control*>(ObjectName(id));
    EXPECT_NE(control, nullptr) << "no control " << id;
    return control;
}

// Replaces the edit's text by typing text (an empty text clears it).
inline void Type(QWidget& dialog, int id, const char* text)
{
    QLineEdit* edit = Find<QLineEdit>(dialog, id);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QString::fromLatin1(text));
}

// Clicks near the button's left edge: a check box or radio reacts to its box and text only,
// not to the empty rest of its template rectangle.
inline void Click(QWidget& dialog, int id)
{
    QAbstractButton* button = Find<QAbstractButton>(dialog, id);
    QTest::mouseClick(
        button, Qt::LeftButton, {}, QPoint(button->height() / 2, button->height() / 2));
}

inline bool IsChecked(QWidget& dialog, int id)
{
    return Find<QAbstractButton>(dialog, id)->isChecked();
}
