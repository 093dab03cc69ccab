#include "FolbyUI/SelfTest/SelfTestFixture.h"

#include "FolbyCore/Calendar.h"
#include "FolbyCore/Logging.h"
#include "FolbyCore/SensitiveDetector.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>

#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

namespace folby {

namespace {

enum class Shape {
    text, // a plain text file
    picture, // a picture of the text (PNG), as a screenshot or a scanned page is
    pdf, // a one-page PDF holding the text
    photo, // a generated photo (JPEG); `text` names the camera ("Apple" for an iPhone)
    blob, // bytes that are no particular format
    sparse, // a large file that takes almost no disk space
};

struct Sample
{
    const char *path;
    Shape shape;
    const char *text;
    double ageDays;
    const char *origin = nullptr; // where a download came from
    quint32 seed = 0; // photos and blobs: what makes them differ
    qint64 size = 0; // blobs and sparse files
};

// {aadhaar} stands for a twelve-digit number that passes the Verhoeff check.
const QList<Sample> &samples()
{
    using S = Shape;
    static const QList<Sample> list = {
        // Desktop: screenshots with text the enricher reads, spread over the weeks.
        { "Desktop/Screenshot {today} at 09.41.12.png", S::picture,
            "Wireless Settings\nRouter admin page\nNetwork name: Sharma-Home-5G\n"
            "WiFi password: mango-tree-4471\nSecurity: WPA2 Personal",
            0.02 },
        { "Desktop/Screenshot {today} at 08.15.40.png", S::picture,
            "Messages\nYour verification code is 482913\nDo not share this code with anyone.",
            0.1 },
        { "Desktop/Screenshot {d2} at 18.02.55.png", S::picture,
            "Government of India\nAadhaar\n{aadhaar}\nDate of Birth: 12/04/1990", 2 },
        { "Desktop/Screenshot {d5} at 11.20.07.png", S::picture,
            "Payment details\nCard number 4111 1111 1111 1111\nExpiry 09/28", 5 },
        { "Desktop/Screenshot {d20} at 16.45.31.png", S::picture,
            "Quarterly Revenue Dashboard\nNorth region up twelve percent\nSouth region steady",
            20 },
        { "Desktop/Screenshot {d40} at 10.05.19.png", S::picture,
            "Flight Status\nBangalore to Delhi on time\nGate 14", 40 },
        { "Desktop/Screenshot {d75} at 14.33.48.png", S::picture,
            "Launch Checklist\nReview pricing page\nSend newsletter", 75 },
        { "Desktop/Screenshot {d110} at 12.40.02.png", S::picture,
            "Coffee Receipt\nFlat white 4.50\nThank you for visiting", 110 },
        { "Desktop/todo.txt", S::text, "Buy milk\nCall the plumber\nRenew library card", 1.2 },
        // Documents.
        { "Documents/Work/Roadmap.txt", S::text,
            "Roadmap\nFirst quarter: faster search\nSecond quarter: tidy downloads", 10 },
        { "Documents/Work/Q3 planning.pdf", S::pdf,
            "Q3 planning\nHiring two designers\nBudget review in August", 15 },
        { "Documents/Work/Meeting notes.txt", S::text,
            "Meeting notes\nShip the beta next week\nAsk about the office move", 3 },
        { "Documents/Invoices/Invoice-2026-001.pdf", S::pdf,
            "Invoice 2026-001\nAcme Design Studio\nAmount due: 1,200.00", 35 },
        { "Documents/Invoices/Invoice-2026-002.pdf", S::pdf,
            "Invoice 2026-002\nAcme Design Studio\nAmount due: 860.00", 8 },
        { "Documents/Passwords.txt", S::text,
            "Email login: asha@example.com\npassword: Blue-Kettle-88", 50 },
        { "Documents/logins-backup.txt", S::text, "username: asha\npass: river-stone-12", 44 },
        { "Documents/server-key.pem", S::text,
            "-----BEGIN RSA PRIVATE KEY-----\nMIIEowIBAAKCAQEA1x2examplekeymaterialonly\n"
            "-----END RSA PRIVATE KEY-----",
            90 },
        { "Documents/IDs/pan-scan.png", S::picture,
            "INCOME TAX DEPARTMENT\nPermanent Account Number\nABCPE1234F\nASHA SHARMA", 120 },
        { "Documents/IDs/passport-copy.txt", S::text,
            "Republic of India passport\nPassport No: K1234567\nP<INDSHARMA<<ASHA<<<<<<<<<<<<<<<",
            140 },
        { "Documents/Finance/bank-details.txt", S::text,
            "Salary account\nAccount number 123456789012\nIFSC SBIN0001234", 60 },
        { "Documents/Notes.md", S::text, "# Garden\nPlant tomatoes in March\nWater the basil", 26 },
        { "Documents/Recipes/Dal tadka.txt", S::text, "Dal tadka\nToor dal, ghee, cumin, garlic",
            33 },
        { "Documents/Recipes/Masala chai.txt", S::text, "Masala chai\nTea, milk, ginger, cardamom",
            64 },
        { "Documents/Reading list.txt", S::text, "Reading list\nThe Overstory\nPiranesi", 100 },
        { "Documents/Contract draft.pdf", S::pdf, "Service agreement draft\nTerms and payment",
            18 },
        // Downloads.
        { "Downloads/members-export.csv", S::text,
            "name,email,joined\nAsha,asha@example.com,2024\nRavi,ravi@example.com,2025", 3 },
        { "Downloads/boarding-pass-BLR-DEL.pdf", S::pdf,
            "Boarding pass\nBangalore to Delhi\nSeat 14C Gate 22", 1, "https://www.goindigo.in/" },
        { "Downloads/Invoice-1043.pdf", S::pdf, "Invoice 1043\nFiber internet, November", 12,
            "https://mail.google.com/mail/u/0/" },
        { "Downloads/invoice-march.pdf", S::pdf, "Invoice March\nDesign work for the website", 40,
            "https://mail.google.com/mail/u/0/" },
        { "Downloads/document.pdf", S::pdf,
            "Lease Agreement\nApartment 4B, Indiranagar\nMonthly rent and deposit", 2 },
        { "Downloads/scan0001.pdf", S::pdf,
            "Electricity Bill\nNovember statement\nUnits consumed: 240", 6 },
        { "Downloads/old-report.pdf", S::pdf, "Annual Report 2024\nSummary of the year", 130,
            "https://example.org/reports" },
        { "Downloads/Setup-Helper-2.3.dmg", S::blob, nullptr, 45, "https://example.com/", 11,
            600000 },
        { "Downloads/Player-Installer.dmg", S::blob, nullptr, 95, "https://example.net/", 12,
            900000 },
        { "Downloads/photos-2025.zip", S::blob, nullptr, 20, nullptr, 13, 400000 },
        { "Downloads/beach-copy.jpg", S::photo, "Canon", 7, nullptr, 77 },
        { "Downloads/readme.txt", S::text, "Thanks for downloading!", 0.3 },
        // Pictures: photos from a phone, a burst of two, and a copy of one in Downloads.
        { "Pictures/IMG_2031.jpg", S::photo, "Apple", 0.5, nullptr, 31 },
        { "Pictures/IMG_2032.jpg", S::photo, "Apple", 1.1, nullptr, 32 },
        { "Pictures/IMG_2033.jpg", S::photo, "Apple", 3, nullptr, 33 },
        { "Pictures/IMG_2034.jpg", S::photo, "Apple", 4, nullptr, 34 },
        { "Pictures/IMG_2035.jpg", S::photo, "Apple", 8, nullptr, 35 },
        { "Pictures/IMG_2036.jpg", S::photo, "Apple", 15, nullptr, 36 },
        { "Pictures/IMG_2037.jpg", S::photo, "Apple", 25, nullptr, 37 },
        { "Pictures/IMG_2038.jpg", S::photo, "Apple", 33, nullptr, 38 },
        { "Pictures/IMG_2041.jpg", S::photo, "Apple", 9, nullptr, 41 },
        { "Pictures/IMG_2042.jpg", S::photo, "Apple", 9.0004, nullptr, 42 },
        { "Pictures/Holiday/beach.jpg", S::photo, "Canon", 7, nullptr, 77 },
        { "Pictures/Holiday/hills.jpg", S::photo, "Canon", 7.5, nullptr, 78 },
        { "Pictures/Wallpapers/dunes.png", S::photo, "", 210, nullptr, 90 },
        // Movies: exactly four videos, one of them large and old (sparse: it takes no room).
        { "Movies/Goa sunset.mp4", S::blob, nullptr, 9, nullptr, 21, 300000 },
        { "Movies/Birthday party.mov", S::blob, nullptr, 70, nullptr, 22, 500000 },
        { "Movies/Tutorial.mkv", S::blob, nullptr, 4, nullptr, 23, 200000 },
        { "Movies/Drone flight.mp4", S::sparse, nullptr, 200, nullptr, 24, 1200000000 },
        // Music.
        { "Music/Morning Raga.mp3", S::blob, nullptr, 30, nullptr, 51, 250000 },
        { "Music/Podcast episode 12.m4a", S::blob, nullptr, 14, nullptr, 52, 350000 },
        { "Music/Evening walk.mp3", S::blob, nullptr, 80, nullptr, 53, 220000 },
        { "Music/Playlist.txt", S::text, "Morning Raga\nEvening walk", 31 },
    };
    return list;
}

QString aadhaarNumber()
{
    const QString digits = QStringLiteral("23456789012");
    return digits + QString::number(SensitiveDetector::verhoeffCheckDigit(digits));
}

QString expand(QString text, const QDateTime &now)
{
    const auto day = [&](int days) {
        return now.toLocalTime().addDays(-days).toString(QStringLiteral("yyyy-MM-dd"));
    };
    text.replace(QStringLiteral("{today}"), day(0));
    for (int d : { 2, 5, 20, 40, 75, 110 })
        text.replace(QStringLiteral("{d%1}").arg(d), day(d));
    QString aadhaar = aadhaarNumber();
    aadhaar.insert(8, QLatin1Char(' ')).insert(4, QLatin1Char(' '));
    text.replace(QStringLiteral("{aadhaar}"), aadhaar);
    return text;
}

QFont textFont(int pixels, bool bold = false)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Dark text on a light page, the first line as a heading: what OCR reads best.
QImage textPicture(const QString &text)
{
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(QColor(0xFA, 0xFA, 0xF8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QColor(0x1A, 0x1A, 0x1A));
    int y = 120;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        painter.setFont(textFont(i == 0 ? 52 : 38, i == 0));
        painter.drawText(90, y, lines.at(i));
        y += i == 0 ? 110 : 76;
    }
    return image;
}

// A landscape: sky, sun and hills in colours drawn from the seed, with grain so the
// picture compresses like a photo. Seeds one apart share their scene (a burst).
QImage photo(quint32 seed)
{
    const quint32 scene = seed == 42 ? 41 : seed;
    QRandomGenerator pick(scene * 7919u);
    QImage image(960, 720, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 720);
    sky.setColorAt(0, QColor::fromHsv(int(pick.bounded(180, 240)), 120, 230));
    sky.setColorAt(1, QColor::fromHsv(int(pick.bounded(20, 50)), 90, 250));
    painter.fillRect(image.rect(), sky);
    const int shift = seed == 42 ? 6 : 0; // the second frame of the burst, a step aside
    painter.setBrush(QColor::fromHsv(int(pick.bounded(30, 60)), 200, 255));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(200 + pick.bounded(560) + shift, 160 + pick.bounded(120)), 70, 70);
    for (int hill = 0; hill < 3; ++hill) {
        painter.setBrush(QColor::fromHsv(int(pick.bounded(80, 150)), 150, 90 + hill * 40));
        const int top = 380 + hill * 90 + int(pick.bounded(60));
        QPolygonF shape;
        shape << QPointF(0, 720);
        for (int x = 0; x <= 960; x += 60)
            shape << QPointF(
                x + shift, top + 40 * std::sin((x + hill * 200 + int(scene) * 13) / 140.0));
        shape << QPointF(960, 720);
        painter.drawPolygon(shape);
    }
    painter.end();
    QRandomGenerator grain(seed * 104729u + 1);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(grain.bounded(17)) - 8;
            const QRgb p = line[x];
            line[x] = qRgb(qBound(0, qRed(p) + n, 255), qBound(0, qGreen(p) + n, 255),
                qBound(0, qBlue(p) + n, 255));
        }
    }
    return image;
}

void put16(QByteArray &out, quint16 v) { out.append(char(v & 0xFF)).append(char(v >> 8)); }
void put32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A JPEG with an Exif block naming the camera (make, model) and when it was taken.
QByteArray withCamera(const QByteArray &jpeg, const QString &make, const QDateTime &taken)
{
    const QByteArray makeText = make.toLatin1() + '\0';
    const QByteArray model
        = (make == QStringLiteral("Apple") ? QByteArray("iPhone 15 Pro") : QByteArray("EOS R6"))
        + '\0';
    const QByteArray when
        = taken.toLocalTime().toString(QStringLiteral("yyyy:MM:dd HH:mm:ss")).toLatin1() + '\0';
    QByteArray tiff("II*\0", 4);
    put32(tiff, 8);
    const quint16 entries = 3;
    const quint32 data = 8 + 2 + entries * 12 + 4;
    put16(tiff, entries);
    const auto entry = [&](quint16 tag, const QByteArray &value, quint32 offset) {
        put16(tiff, tag);
        put16(tiff, 2); // ASCII
        put32(tiff, quint32(value.size()));
        put32(tiff, offset);
    };
    entry(0x010F, makeText, data);
    entry(0x0110, model, data + quint32(makeText.size()));
    entry(0x0132, when, data + quint32(makeText.size() + model.size()));
    put32(tiff, 0);
    tiff += makeText + model + when;
    QByteArray segment("\xFF\xE1", 2);
    const int length = 2 + 6 + int(tiff.size());
    segment.append(char(length >> 8)).append(char(length & 0xFF));
    segment.append("Exif\0\0", 6);
    segment += tiff;
    return jpeg.left(2) + segment + jpeg.mid(2);
}

bool writeBytes(const QString &path, const QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes) != bytes.size()) {
        *error = QStringLiteral("%1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool writePdf(const QString &path, const QString &text, QString *error)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(144);
    writer.setTitle(text.section(QLatin1Char('\n'), 0, 0));
    QPainter painter;
    if (!painter.begin(&writer)) {
        *error = QStringLiteral("%1: cannot write a PDF").arg(path);
        return false;
    }
    int y = 160;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        painter.setFont(textFont(i == 0 ? 40 : 26, i == 0));
        painter.drawText(120, y, lines.at(i));
        y += i == 0 ? 90 : 56;
    }
    return painter.end();
}

QByteArray noise(quint32 seed, qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator random(seed);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size_t(size / 4));
    return bytes;
}

void setTimes(const QString &path, const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = time_t(ms / 1000);
    times[0].tv_nsec = times[1].tv_nsec = long(ms % 1000) * 1000000L;
    if (::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) != 0)
        qCWarning(lcUi) << "fixture: could not date" << path;
}

void setOrigin(const QString &path, const QString &url)
{
    const QByteArray value = url.toUtf8();
    if (::setxattr(QFile::encodeName(path).constData(), "user.xdg.origin.url", value.constData(),
            size_t(value.size()), 0)
        != 0) {
        qCWarning(lcUi) << "fixture: the file system keeps no download origin for" << path;
    }
}

bool writeSample(const Sample &sample, const QString &path, const QDateTime &when,
    const QDateTime &now, QString *error)
{
    const QString text = sample.text ? expand(QString::fromUtf8(sample.text), now) : QString();
    switch (sample.shape) {
    case Shape::text:
        return writeBytes(path, text.toUtf8() + '\n', error);
    case Shape::picture: {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        textPicture(text).save(&buffer, "PNG");
        return writeBytes(path, png, error);
    }
    case Shape::pdf:
        return writePdf(path, text, error);
    case Shape::photo: {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        const bool png = path.endsWith(QStringLiteral(".png"));
        photo(sample.seed).save(&buffer, png ? "PNG" : "JPG", 88);
        if (!png && !text.isEmpty())
            bytes = withCamera(bytes, text, when);
        return writeBytes(path, bytes, error);
    }
    case Shape::blob:
        return writeBytes(path, noise(sample.seed, sample.size), error);
    case Shape::sparse: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(sample.size)) {
            *error = QStringLiteral("%1: %2").arg(path, file.errorString());
            return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace

QDateTime SelfTestFixture::placed(double ageDays, const QDateTime &now)
{
    // Whole days count calendar days back from today, so a file of age 0.x is today's
    // and one of age 1.x yesterday's at whatever hour the run starts. The fraction places
    // the file within its day, a larger one earlier: within the part of today that has
    // passed, or within the whole of an earlier day (its real length, which a change of
    // clocks makes 23 or 25 hours).
    const Calendar calendar = Calendar::current();
    const int days = int(std::floor(ageDays));
    const double fraction = ageDays - days;
    const QDate date = calendar.localDate(now).addDays(-days);
    const QDateTime start = calendar.startOfDay(date);
    if (days == 0)
        return now.addMSecs(-qint64(fraction * double(start.msecsTo(now)))).toLocalTime();
    const qint64 length = start.msecsTo(calendar.startOfDay(date.addDays(1))) - 1000;
    return start.addMSecs(qint64((1.0 - fraction) * double(length))).toLocalTime();
}

QList<QStringList> SelfTestFixture::exactCopies(const QList<File> &files)
{
    QList<QStringList> sets;
    QHash<QString, qsizetype> byContent;
    for (const File &file : files) {
        const auto at = byContent.constFind(file.content);
        if (at == byContent.constEnd()) {
            byContent.insert(file.content, sets.size());
            sets.append({ file.path });
        } else {
            sets[*at].append(file.path);
        }
    }
    sets.removeIf([](const QStringList &set) { return set.size() < 2; });
    return sets;
}

QStringList SelfTestFixture::rootNames()
{
    return { QStringLiteral("Desktop"), QStringLiteral("Documents"), QStringLiteral("Downloads"),
        QStringLiteral("Pictures"), QStringLiteral("Movies"), QStringLiteral("Music") };
}

QStringList SelfTestFixture::roots(const QString &home)
{
    QStringList list;
    for (const QString &name : rootNames())
        list << QDir(home).absoluteFilePath(name);
    return list;
}

bool SelfTestFixture::isWritable(const QString &home)
{
    const QFileInfo info(home);
    if (!info.exists())
        return true;
    if (!info.isDir() || info.isSymLink())
        return false;
    const QDir dir(home);
    return dir.exists(markerName)
        || dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
               .isEmpty();
}

bool SelfTestFixture::write(
    const QString &home, const QDateTime &now, QString *error, QList<File> *files)
{
    if (files)
        files->clear();
    if (!isWritable(home)) {
        *error = QStringLiteral("%1 is neither empty nor a fixture folder").arg(home);
        return false;
    }
    QDir dir(home);
    if (dir.exists(markerName) && !dir.removeRecursively()) {
        *error = QStringLiteral("%1: the earlier fixture cannot be cleared").arg(home);
        return false;
    }
    if (!QDir().mkpath(home)
        || !writeBytes(dir.filePath(markerName), "Folby sample files\n", error)) {
        if (error->isEmpty())
            *error = QStringLiteral("%1: cannot create the folder").arg(home);
        return false;
    }
    for (const QString &root : rootNames())
        dir.mkpath(root);
    for (const Sample &sample : samples()) {
        const QString relative = expand(QString::fromUtf8(sample.path), now);
        const QString path = dir.filePath(relative);
        if (!QDir().mkpath(QFileInfo(path).path())) {
            *error = QStringLiteral("%1: cannot create its folder").arg(path);
            return false;
        }
        const QDateTime when = placed(sample.ageDays, now);
        if (!writeSample(sample, path, when, now, error))
            return false;
        if (sample.origin)
            setOrigin(path, QString::fromUtf8(sample.origin));
        setTimes(path, when);
        if (files)
            files->append(File { relative, when,
                QStringLiteral("%1|%2|%3|%4|%5")
                    .arg(int(sample.shape))
                    .arg(sample.seed)
                    .arg(sample.size)
                    .arg(sample.text ? expand(QString::fromUtf8(sample.text), now) : QString(),
                        // a photo's camera block carries its date
                        sample.shape == Shape::photo ? when.toString(Qt::ISODate) : QString()) });
    }
    return true;
}

} // namespace folby
