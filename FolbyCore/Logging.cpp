/*
 * Defines the logging categories that the header declares. Each gets a dotted name, which logging
 * rules match against, and QtWarningMsg as its default threshold, so its debug and info messages
 * stay silent until a rule enables them.
 */
#include "FolbyCore/Logging.h"

Q_LOGGING_CATEGORY(lcCore, "folby.core", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStore, "folby.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlatform, "folby.platform", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWatcher, "folby.watcher", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTrash, "folby.trash", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEngine, "folby.engine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcIndexer, "folby.indexer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcEnricher, "folby.enricher", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSearch, "folby.search", QtWarningMsg)
Q_LOGGING_CATEGORY(lcActions, "folby.actions", QtWarningMsg)
Q_LOGGING_CATEGORY(lcCleanup, "folby.cleanup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcUi, "folby.ui", QtWarningMsg)
