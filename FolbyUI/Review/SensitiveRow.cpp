/*
 * Builds one sensitive-file row and manages what appears under the pointer. Enter and leave events
 * go through setHovering, which shows or hides the action buttons and requests the tinted
 * background. The buttons call closures that the list assigns after construction, while a right
 * click opens a file menu directly on the model.
 */
#include "FolbyUI/Review/SensitiveRow.h"

#include "FolbyCore/DataDirectory.h"
#include "FolbyCore/SensitiveKind.h"
#include "FolbyUI/FileGrid/FileContextMenu.h"
#include "FolbyUI/Kit/CapsuleText.h"
#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Rules/BatchCardRules.h"
#include "FolbyUI/Theme/Theme.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace folby {

namespace {

// Text and fill share the warning colour, the fill at 12 % so that the text stays readable on it.
CapsuleText *kindLabel(SensitiveKind kind)
{
    CapsuleText::Look look;
    look.font = Theme::plainFont(10.5, QFont::DemiBold);
    look.foreground = Theme::warning;
    look.fill = Theme::warning.withOpacity(0.12);
    look.horizontalPadding = 7;
    look.verticalPadding = 2.5;
    look.symbol = kind.symbol();
    look.symbolSize = 10;
    auto *label = new CapsuleText(kind.shortTitle(), look);
    label->setObjectName(QStringLiteral("kind.") + kind.rawValue());
    return label;
}

// The added "/x" stands in for a file name, so that the rule is handed a file's path and not the
// folder's own.
QString folderWithTilde(const QString &dirPath)
{
    // The folder text rule of the history rows, given a path inside the folder.
    return BatchCardRules::folderText(dirPath + QStringLiteral("/x"), DataDirectory::home());
}

} // namespace

SensitiveRow::SensitiveRow(AppModel &model, const FileItem &item, QWidget *parent)
    : TickedRow(
        model, item, QStringLiteral("Select ") + item.displayName(), QSize(48, 48), 9, parent)
    , m_model(model)
{
    setObjectName(QStringLiteral("sensitiveRow.") + QString::number(item.id.value_or(0)));
    setAccessibleName(item.displayName());
    setAttribute(Qt::WA_Hover);
    QHBoxLayout *row = this->row();

    auto *text = new QVBoxLayout;
    text->setSpacing(5);
    auto *name = new ElidedLabel(item.displayName(), Theme::text, Qt::ElideMiddle);
    name->setObjectName(QStringLiteral("name"));
    name->setFont(Theme::plainFont(13, QFont::Medium));
    text->addWidget(name);
    auto *kinds = new QHBoxLayout;
    kinds->setSpacing(5);
    // One label per kind, in the order the file lists them; a file with no kinds shows just its
    // folder on this line.
    for (SensitiveKind kind : item.sensitive())
        kinds->addWidget(kindLabel(kind));
    // Long paths lose their beginning, which keeps the innermost folder visible. The stretch of 1
    // gives the folder the width that the kind labels leave over.
    auto *folder
        = new ElidedLabel(folderWithTilde(item.dirPath), Theme::textTertiary, Qt::ElideLeft);
    folder->setObjectName(QStringLiteral("folder"));
    folder->setFont(Theme::plainFont(11));
    kinds->addWidget(folder, 1);
    text->addLayout(kinds);
    row->addLayout(text, 1);

    m_actions = new QWidget;
    m_actions->setObjectName(QStringLiteral("hoverActions"));
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(6);
    auto *safe = KitButton::quiet(QStringLiteral("Not Sensitive"));
    safe->setObjectName(QStringLiteral("notSensitive"));
    // The closure is checked at the click, not here, because onSafe is still empty while the
    // constructor runs. A click with no closure set does nothing.
    connect(safe, &QAbstractButton::clicked, this, [this] {
        if (onSafe)
            onSafe();
    });
    actions->addWidget(safe);
    auto *move = KitButton::quiet(QStringLiteral("Move\u2026"));
    move->setObjectName(QStringLiteral("move"));
    move->setSymbol(QStringLiteral("folder.badge.plus"));
    connect(move, &QAbstractButton::clicked, this, [this] {
        if (onMove)
            onMove();
    });
    actions->addWidget(move);
    // The hidden buttons keep their space in the layout. Without this the name and folder would
    // change width, and the text would jump, each time the pointer enters or leaves.
    QSizePolicy keep = m_actions->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_actions->setSizePolicy(keep);
    // Hidden explicitly, as the row starts out not hovered and setHovering ignores a call that
    // repeats the current state.
    m_actions->setVisible(false);
    row->addWidget(m_actions);
    addDate();
}

// The flag changes before update() because paintEvent reads it to decide whether to draw the
// background.
void SensitiveRow::setHovering(bool hovering)
{
    if (hovering == m_hovering)
        return;
    m_hovering = hovering;
    m_actions->setVisible(hovering);
    update();
}

void SensitiveRow::enterEvent(QEnterEvent *event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void SensitiveRow::leaveEvent(QEvent *event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

// Draws the background only, a rounded tint of the text colour at 4 %; the labels and buttons are
// child widgets that paint themselves on top.
void SensitiveRow::paintEvent(QPaintEvent *)
{
    if (!m_hovering)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    p.fillPath(shape, Theme::color(Theme::text.withOpacity(0.04), this));
}

// The menu acts on this row's file alone, whatever else is ticked. popup() returns at once, so the
// menu is created on the heap and deletes itself when it closes.
void SensitiveRow::contextMenuEvent(QContextMenuEvent *event)
{
    auto *menu = new FileContextMenu(m_model, { item() }, this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

} // namespace folby
