#pragma once

#include <QSet>
#include <QString>

namespace folby {

// The fixed sets of lower-case file extensions (without the dot) behind the file
// categories and kinds. Each set is built once, on first use, and read-only after.
// The sets are disjoint except that every photo extension is an image extension.
const QSet<QString> &imageExtensions();
const QSet<QString> &photoExtensions();
const QSet<QString> &videoExtensions();
const QSet<QString> &audioExtensions();
const QSet<QString> &archiveExtensions();
const QSet<QString> &diskImageExtensions();
// Installer formats, the Linux package formats included.
const QSet<QString> &installerExtensions();
const QSet<QString> &spreadsheetExtensions();
const QSet<QString> &presentationExtensions();
const QSet<QString> &wordProcessingExtensions();
const QSet<QString> &plainTextExtensions();
const QSet<QString> &codeExtensions();
// Word processing, spreadsheets, presentations, plain text, code and "pdf".
const QSet<QString> &documentExtensions();
// Single-file applications: "app" and the AppImage extension.
const QSet<QString> &appExtensions();

} // namespace folby
