#include "FolbyUI/Review/NameRow.h"

#include "FolbyUI/Kit/Wording.h"
#include "FolbyUI/Model/AppModel.h"
#include "FolbyUI/Review/ElidedLabel.h"
#include "FolbyUI/Review/FileThumb.h"
#include "FolbyUI/Theme/Symbols.h"
#include "FolbyUI/Theme/Theme.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QUrl>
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
        pal.setColor(QPalette::Base, Qt::transparent);
        setPalette(pal);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(Theme::color(Theme::fill.withOpacity(0.7), this));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        QLineEdit::paintEvent(event);
    }
};

class Arrow : public QWidget
{
public:
    Arrow() { setFixedSize(10, 10); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        Symbols::paint(p, QRectF(rect()), QStringLiteral("arrow.turn.down.right"), Theme::color(Theme::accent, this));
    }
};

} // namespace

NameRow::NameRow(AppModel &model, const FileItem &item, const QString &name, QWidget *parent)
    : QWidget(parent)
    , m_item(item)
{
    setObjectName(QStringLiteral("nameRow.") + QString::number(item.id.value_or(0)));
    setAccessibleName(item.name);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->setSpacing(12);

    m_tick = new QCheckBox;
    m_tick->setObjectName(QStringLiteral("tick"));
    m_tick->setAccessibleName(QStringLiteral("Rename ") + item.name);
    connect(m_tick, &QCheckBox::toggled, this, [this](bool on) {
        if (onChecked)
            onChecked(on);
    });
    row->addWidget(m_tick);

    auto *thumb = new FileThumb(item, QSize(64, 44), 8);
    thumb->setObjectName(QStringLiteral("thumbnail"));
    const QString path = item.path;
    thumb->onClick = [&model, path] { model.setQuickLookURL(QUrl::fromLocalFile(path)); };
    row->addWidget(thumb);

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
    next->addWidget(new Arrow);
    m_field = new NameField;
    m_field->setObjectName(QStringLiteral("newName"));
    m_field->setAccessibleName(QStringLiteral("New name for ") + item.name);
    m_field->setPlaceholderText(QStringLiteral("New name"));
    m_field->setFont(Theme::plainFont(13, QFont::Medium));
    m_field->setText(name);
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &t) {
        if (onName)
            onName(t);
    });
    next->addWidget(m_field, 1);
    text->addLayout(next);
    row->addLayout(text, 1);
    row->addSpacing(12);

    auto *date = new ElidedLabel(dayPhrase(item.effectiveAddedAt()), Theme::textTertiary, Qt::ElideRight);
    date->setObjectName(QStringLiteral("date"));
    date->setFont(Theme::plainFont(11));
    date->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    date->setFixedWidth(92);
    row->addWidget(date);
}

void NameRow::setChecked(bool on)
{
    if (m_tick->isChecked() == on)
        return;
    const QSignalBlocker block(m_tick);
    m_tick->setChecked(on);
}

} // namespace folby
