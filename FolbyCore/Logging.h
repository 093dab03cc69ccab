#pragma once

#include <QLoggingCategory>

// One logging category per module. Warnings and worse are on by default; debug output
// is turned on with QT_LOGGING_RULES, e.g. QT_LOGGING_RULES="folby.indexer.debug=true".
// Messages name the path and the operation, never file contents, recognised text or a
// detected secret.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
Q_DECLARE_LOGGING_CATEGORY(lcStore)
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
Q_DECLARE_LOGGING_CATEGORY(lcWatcher)
Q_DECLARE_LOGGING_CATEGORY(lcTrash)
Q_DECLARE_LOGGING_CATEGORY(lcEngine)
Q_DECLARE_LOGGING_CATEGORY(lcIndexer)
Q_DECLARE_LOGGING_CATEGORY(lcEnricher)
Q_DECLARE_LOGGING_CATEGORY(lcSearch)
Q_DECLARE_LOGGING_CATEGORY(lcActions)
Q_DECLARE_LOGGING_CATEGORY(lcCleanup)
Q_DECLARE_LOGGING_CATEGORY(lcUi)
