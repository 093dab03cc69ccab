/*
 * Asks for a new name for its own copy of one file and passes the answer on by signal; it renames
 * nothing itself. The button, Return in the field and Return elsewhere in the dialog all meet in
 * commit, which lets only the first through. Cancel and Escape go to reject, so they emit no
 * rename request.
 */
#include "FolbyUI/Shell/RenameSheet.h"

#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"
#include "FolbyUI/Thumbnails/ThumbnailView.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

RenameSheet::RenameSheet(FileItem item, QWidget *parent)
    : QDialog(parent)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("renameSheet"));
    setWindowTitle(QStringLiteral("Rename"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(420);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);

    auto *title = new ThemedLabel(QStringLiteral("Rename"), Theme::text);
    title->setFont(Theme::roundedFont(17, QFont::DemiBold));
    column->addWidget(title);

    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    auto *picture = new ThumbnailView(m_item, 48, ThumbnailView::ContentMode::fill);
    picture->setObjectName(QStringLiteral("renameThumbnail"));
    picture->setFixedSize(48, 48);
    picture->setCornerRadius(8);
    row->addWidget(picture);
    m_field = new QLineEdit;
    m_field->setObjectName(QStringLiteral("renameName"));
    m_field->setAccessibleName(QStringLiteral("Name"));
    m_field->setPlaceholderText(QStringLiteral("Name"));
    m_field->setFont(Theme::bodyFont());
    m_field->setMinimumHeight(28);
    // Of the 420 width, the margins take 40, the picture 48 and the gap 12, which leaves 320 for
    // the field.
    row->addWidget(m_field, 1);
    column->addLayout(row);

    auto *hint
        = new ThemedLabel(QStringLiteral("You can undo this from History."), Theme::textSecondary);
    hint->setFont(Theme::captionFont());
    column->addWidget(hint);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *cancel = KitButton::quiet(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("renameCancel"));
    auto *rename = KitButton::primary(QStringLiteral("Rename"), Theme::accent, true);
    rename->setObjectName(QStringLiteral("renameConfirm"));
    buttons->addWidget(cancel);
    buttons->addWidget(rename);
    column->addLayout(buttons);

    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(rename, &QAbstractButton::clicked, this, &RenameSheet::commit);
    connect(m_field, &QLineEdit::returnPressed, this, &RenameSheet::commit);
}

void RenameSheet::showEvent(QShowEvent *event)
{
    // Filled at show time and not in the constructor, so the field starts from the file's name.
    // The text is set before it is selected, so that typing replaces all of it.
    QDialog::showEvent(event);
    m_field->setText(m_item.name);
    m_field->selectAll();
    m_field->setFocus(Qt::OtherFocusReason);
}

void RenameSheet::keyPressEvent(QKeyEvent *event)
{
    // Covers Return when the focus is outside the field, and returns before QDialog can answer it
    // by pressing a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        commit();
        return;
    }
    QDialog::keyPressEvent(event); // Escape rejects
}

void RenameSheet::commit()
{
    // One press in the field can arrive twice, as returnPressed and again as a key event handed on
    // to the dialog. The flag is never reset, so a sheet hands on one name at most.
    if (m_committed)
        return;
    m_committed = true;
    const QString name = m_field->text();
    // Emitted before accept(), whose finished signal makes the owner clear the model's rename
    // target; the request is thus handled first.
    emit renameRequested(m_item, name);
    accept();
}

void RenameSheet::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
}

} // namespace folby
