#pragma once

#include <QImage>
#include <QList>
#include <QUrl>
#include <QWidget>

class QLabel;

namespace folby {

class ElidedLabel;
class SymbolButton;
class ThemedLabel;

// The preview window: one file at a time, large, with its name and place in the list
// below; ← and → (or ↑ and ↓) page through the list, Space or Esc closes. Pictures and
// PDF pages are made off the GUI thread within a time limit; a text file shows its
// beginning; anything else its type icon.
class PreviewWindow : public QWidget
{
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget *parent = nullptr);

    void setItems(const QList<QUrl> &urls, int index);
    int index() const { return m_index; }
    const QList<QUrl> &items() const { return m_urls; }
    void go(int index);
    // An item of the list given empty (its file not known yet) gets its file.
    void setItem(int index, const QUrl &url);
    // What is shown: "picture", "text", "icon" or "loading".
    QString contentKind() const { return m_kind; }

    // The longest side of a picture preview.
    static constexpr int pictureSide = 1600;
    static constexpr qint64 textBytes = 64 * 1024;

signals:
    void closed();
    // The item shown has no file yet: whoever gave the list is asked for it.
    void itemWanted(int index);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void load();

    QList<QUrl> m_urls;
    int m_index = 0;
    quint64 m_generation = 0;
    QString m_kind = QStringLiteral("loading");
    QImage m_picture;
    QString m_text;
    qint64 m_size = -1;
    ElidedLabel *m_name;
    ThemedLabel *m_position;
    SymbolButton *m_previous;
    SymbolButton *m_next;
};

} // namespace folby
