/*
 * Builds one row that shows a file's current name above an editable new name. The base row is
 * given the tick's wording and the picture's size, and this code adds the name column and then the
 * date. What the user types leaves through the onName closure; the row itself does not rename
 * anything.
 */
#include "FolbyUI/Review/NameRow.h"

#include "FolbyUI/Kit/ElidedLabel.h"
#include "FolbyUI/Kit/SymbolGlyph.h"
#include "FolbyUI/Theme/Theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

// The rounded field behind the new name: the neutral fill at 70 %.
class NameField : public QLineEdit
{
public:
    NameField()
    {
        setFrame(false);
        setTextMargins(8, 4, 8, 4);
        QPalette pal = palette();
        // The line edit would otherwise paint its own base colour over the rounded field drawn
        // beneath it.
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            // This painter lives in its own block so that it has ended before the base class
            // paints the text, since a widget can have only one active painter at a time.
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Theme::fill.withOpacity(0.7), this));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        QLineEdit::paintEvent(event);
    }
};

} // namespace

NameRow::NameRow(AppModel &model, const FileItem &item, const QString &name, QWidget *parent)
    : TickedRow(model, item, QStringLiteral("Rename ") + item.name, QSize(64, 44), 8, parent)
{
    // A file without an id gets the suffix 0.
    setObjectName(QStringLiteral("nameRow.") + QString::number(item.id.value_or(0)));
    setAccessibleName(item.name);
    QHBoxLayout *row = this->row();

    auto *text = new QVBoxLayout;
    text->setSpacing(4);
    auto *old = new ElidedLabel(item.name, Theme::textTertiary, Qt::ElideMiddle);
    old->setObjectName(QStringLiteral("currentName"));
    QFont oldFont = Theme::plainFont(11.5);
    oldFont.setStrikeOut(true);
    old->setFont(oldFont);
    text->addWidget(old);
    auto *next = new QHBoxLayout;
    next->setSpacing(6);
    auto *arrow = new SymbolGlyph(QStringLiteral("arrow.turn.down.right"), 10, Theme::accent);
    arrow->setMargin(0);
    next->addWidget(arrow);
    // The field is made without a parent; it gets one when its layout is joined to the row's
    // layout below.
    m_field = new NameField;
    m_field->setObjectName(QStringLiteral("newName"));
    m_field->setAccessibleName(QStringLiteral("New name for ") + item.name);
    m_field->setPlaceholderText(QStringLiteral("New name"));
    m_field->setFont(Theme::plainFont(13, QFont::Medium));
    m_field->setText(name);
    // textEdited fires for the user's edits and not for setText, so filling in the proposed name
    // does not call onName. The closure is looked up at each edit because it is assigned after
    // construction.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (onName)
            onName(t);
    });
    next->addWidget(m_field, 1);
    text->addLayout(next);
    row->addLayout(text, 1);
    row->addSpacing(12);
    addDate();
}

} // namespace folby
