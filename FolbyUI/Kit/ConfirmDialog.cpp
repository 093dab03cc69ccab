/*
 * Asks a yes-or-no question and returns the answer to the caller. ask() gives the question to the
 * installed handler if there is one; otherwise it runs a modal sheet and waits for it. Both
 * buttons, Return and Escape end in accept() or reject(), and only accept() makes ask() return
 * true.
 */
#include "FolbyUI/Kit/ConfirmDialog.h"

#include "FolbyUI/Kit/CardBackground.h"
#include "FolbyUI/Kit/IconTile.h"
#include "FolbyUI/Kit/KitButton.h"
#include "FolbyUI/Kit/ThemedLabel.h"
#include "FolbyUI/Theme/Theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace folby {

namespace {

// A function's static is built on first use, so a handler can be set at any time, even during
// static initialisation.
ConfirmDialog::Handler &handler()
{
    static ConfirmDialog::Handler h;
    return h;
}

// The question as a sheet of the window: a card with a warning tile, the title and
// the message in the kit's type, Cancel and the destructive action as kit buttons.
// Cancel is the default, so Return and Escape both keep the files where they are.
class ConfirmSheet : public QDialog
{
public:
    ConfirmSheet(QWidget *parent, const ConfirmDialog::Question &question)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("confirmDialog"));
        setWindowTitle(question.title);
        // Blocks only the parent window and its ancestors, not the whole application.
        setWindowModality(Qt::WindowModal);
        // The width is fixed so that long texts wrap and grow the sheet downwards. The content
        // gets 420 - 2 × 14 - 2 × (20 + 6) = 340, the 6 being the card's shadow margin.
        setFixedWidth(420);
        auto *outer = new QVBoxLayout(this);
        outer->setContentsMargins(14, 14, 14, 14);
        // Made without a parent: adding widgets to a layout hands them to the widget it belongs
        // to, which deletes them with the sheet.
        auto *card = new CardBackground(20, 14);
        outer->addWidget(card);
        QVBoxLayout *column = card->contentLayout();
        column->setSpacing(14);

        auto *head = new QHBoxLayout;
        head->setSpacing(12);
        auto *tile
            = new IconTile(QStringLiteral("exclamationmark.triangle.fill"), Theme::danger, 36);
        head->addWidget(tile, 0, Qt::AlignTop);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(6);
        auto *title = new ThemedLabel(question.title, Theme::text);
        title->setObjectName(QStringLiteral("confirmDialog.title"));
        title->setFont(Theme::roundedFont(17, QFont::DemiBold));
        title->setWordWrap(true);
        texts->addWidget(title);
        auto *message = new ThemedLabel(question.message, Theme::textSecondary);
        message->setObjectName(QStringLiteral("confirmDialog.message"));
        message->setFont(Theme::bodyFont());
        message->setWordWrap(true);
        texts->addWidget(message);
        // The stretch gives the texts all the width the tile leaves.
        head->addLayout(texts, 1);
        column->addLayout(head);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        buttons->addStretch(1);
        auto *cancel = KitButton::quiet(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("confirmDialog.cancel"));
        auto *act = KitButton::primary(question.action, Theme::danger, true);
        act->setObjectName(QStringLiteral("confirmDialog.action"));
        buttons->addWidget(cancel);
        buttons->addWidget(act);
        column->addLayout(buttons);
        connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
        connect(act, &QAbstractButton::clicked, this, &QDialog::accept);
        // The Return handling below relies on this first focus.
        cancel->setFocus(Qt::OtherFocusReason);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return presses the focused button, which is Cancel until the person moves
        // on to the action.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // With the focus on anything but a button, Return counts as Cancel.
            if (auto *button = qobject_cast<QAbstractButton *>(focusWidget()))
                button->click();
            else
                reject();
            return;
        }
        // QDialog turns Escape into reject().
        QDialog::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        QPainter(this).fillRect(rect(), Theme::color(Theme::background, this));
    }
};

} // namespace

void ConfirmDialog::setHandler(Handler h) { handler() = std::move(h); }

bool ConfirmDialog::ask(QWidget *parent, const Question &question)
{
    // An empty std::function tests false, so clearing the handler brings the sheet back. With a
    // handler, parent is not used.
    if (handler())
        return handler()(question);
    ConfirmSheet sheet(parent, question);
    // exec() runs its own event loop until the sheet closes, so other events are handled before
    // ask() returns.
    return sheet.exec() == QDialog::Accepted;
}

} // namespace folby
