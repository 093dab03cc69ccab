#pragma once

#include <QObject>
#include <QVariant>

namespace folby {

// Where keyboard moves and Shift-clicks start, in the grid and in the list alike: the
// file a range is drawn from and the file the selection last moved to (0: none). The
// view a person uses sets them before the selection; the other takes them up with the
// selection. Kept on the model object, which both views share.
struct SelectionFocus
{
    qint64 anchor = 0;
    qint64 current = 0;

    static SelectionFocus of(const QObject &model)
    {
        return { model.property(anchorKey).toLongLong(), model.property(currentKey).toLongLong() };
    }
    static void set(QObject &model, SelectionFocus focus)
    {
        model.setProperty(anchorKey, focus.anchor);
        model.setProperty(currentKey, focus.current);
    }

private:
    static constexpr const char *anchorKey = "selectionFocus.anchor";
    static constexpr const char *currentKey = "selectionFocus.current";
};

} // namespace folby
