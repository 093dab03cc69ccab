#include "TextBench.h"

#include "Measure.h"

#include "FolbyCore/QueryParser.h"
#include "FolbyCore/SensitiveDetector.h"
#include "FolbyCore/TitleGenerator.h"

#include <QRandomGenerator>

namespace folby::bench {

namespace {

// `bytes` of distinct lower-case words separated by spaces.
QString distinctWords(qsizetype bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        const int length = 4 + random.bounded(6);
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + random.bounded(26));
        text += QString::number(text.size()); // makes every word distinct
        text += u' ';
    }
    return text;
}

// `bytes` of capitalised words of letters only ("Lorem ipsum …"): a line a title can be
// made from, so the whole line is read.
QString lettersOnly(qsizetype bytes, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text;
    text.reserve(bytes + 16);
    while (text.size() < bytes) {
        const int length = 3 + random.bounded(8);
        for (int i = 0; i < length; ++i)
            text += QChar((i == 0 && random.bounded(4) == 0 ? u'A' : u'a') + random.bounded(26));
        text += u' ';
    }
    return text;
}

// `count` distinct quoted phrases of one word each, apart by spaces.
QString quotedPhrases(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QStringLiteral("\"w%1\" ").arg(i);
    return text;
}

} // namespace

int runTextBench(const QStringList &args)
{
    const int runs = option(args, QStringLiteral("--runs"), QStringLiteral("3")).toInt();
    Table table;
    auto best = [&](const std::function<void()> &work) {
        QList<double> times;
        for (int i = 0; i < std::max(runs, 1); ++i)
            times << timeMs(work);
        return median(times);
    };

    const QueryParser parser = QueryParser::current();
    for (const qsizetype kb : { 10, 100 }) {
        const QString paste = distinctWords(kb * 1000, 7);
        const double ms = best([&] { (void)parser.parse(paste); });
        table.add(QStringLiteral("parse %1 KB of distinct words").arg(kb), fmtMs(ms), {}, {});
    }
    {
        const QString phrases = quotedPhrases(12000);
        const double ms = best([&] { (void)parser.parse(phrases); });
        table.add(QStringLiteral("parse 12,000 quoted phrases (%1 KB)").arg(phrases.size() / 1000),
            fmtMs(ms), {}, {});
    }
    for (const qsizetype mb : { 1, 10 }) {
        // Words with digits give no title (an early exit); letters only are read whole.
        const QString line = distinctWords(mb * 1000 * 1000, 11);
        const double ms = best([&] { (void)TitleGenerator::title(line, false, 6); });
        table.add(QStringLiteral("title of a %1 MB line").arg(mb), fmtMs(ms), {}, {});
        const QString letters = lettersOnly(mb * 1000 * 1000, 17);
        const double lettersMs = best([&] { (void)TitleGenerator::title(letters, false, 6); });
        table.add(QStringLiteral("title of a %1 MB line of letters only").arg(mb), fmtMs(lettersMs),
            {}, {});
    }
    const QString text = distinctWords(8 * 1000 * 1000, 13);
    const double scan = best([&] { (void)SensitiveDetector::scan(text, QStringLiteral("a.txt")); });
    table.add(QStringLiteral("sensitive scan of 8 MB"), fmtMs(scan), {}, {});
    out() << table.markdown();
    out().flush();
    return 0;
}

} // namespace folby::bench
