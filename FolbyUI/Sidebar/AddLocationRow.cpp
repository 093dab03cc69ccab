/*
 * A self-painted button row. A click opens the folder picker over the row's window, and the chosen
 * folders reach the model in one queued call; the rest of the code paints the row, with a wash
 * that follows m_hovering. addLocations() is static and needs no row, only a model and a parent
 * for the dialog.
 */
#include "FolbyUI/Sidebar/AddLocationRow.h"

#include "FolbyUI/Desktop/FolderPicker.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace folby {

AddLocationRow::AddLocationRow(AppModel &model, QWidget *parent)
    : QAbstractButton(parent)
    , m_model(model)
{
    setObjectName(u"addLocation"_s);
    setAccessibleName(u"Add Location"_s);
    setText(u"Add Location"_s);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(this, &QAbstractButton::clicked, this, [this] { addLocations(m_model, window()); });
}

void AddLocationRow::addLocations(AppModel &model, QWidget *parent)
{
    const QStringList folders = FolderPicker::chooseLocations(parent);
    if (folders.isEmpty())
        return;
    // Added once the dialog is gone, and only while the model still exists.
    QPointer<AppModel> target(&model);
    // Queued on the model, so addFolders() runs from the event loop after this click handler has
    // returned; the list is captured by value because the local one is gone by then.
    QMetaObject::invokeMethod(
        &model,
        [target, folders] {
            if (target)
                target->addFolders(folders);
        },
        Qt::QueuedConnection);
}

QSize AddLocationRow::sizeHint() const { return QSize(160, 34); }

void AddLocationRow::enterEvent(QEnterEvent *event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AddLocationRow::leaveEvent(QEvent *event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AddLocationRow::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Appearance a = Theme::appearanceOf(this);
    const QRectF r = rect();
    if (m_hovering) {
        QPainterPath shape;
        shape.addRoundedRect(r, 7, 7);
        p.fillPath(shape, Theme::text.withOpacity(0.04).resolve(a));
    }
    const QColor tertiary = Theme::textTertiary.resolve(a);
    // In a row 34 high this gives y 5.5 and a side of 23: with the pen of width 1 the outline
    // fills the pixels from 7 to 31 across exactly.
    const QRectF square(7.5, (r.height() - 24) / 2 + 0.5, 23, 23);
    QPen dash(Theme::textTertiary.withOpacity(0.5).resolve(a), 1);
    // Counted in pen widths: 3 drawn, 2 left open.
    dash.setDashPattern({ 3, 2 });
    dash.setCapStyle(Qt::FlatCap);
    dash.setJoinStyle(Qt::MiterJoin);
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(square, 7, 7);
    const qreal s = 10;
    Symbols::paint(p, QRectF(square.center().x() - s / 2, square.center().y() - s / 2, s, s),
        u"plus"_s, tertiary);
    p.setFont(Theme::plainFont(13));
    p.setPen(tertiary);
    p.drawText(QRectF(7 + 24 + 10, 0, r.width() - 41, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
        u"Add Location"_s);
}

} // namespace folby
