#include "FolbyEngine/Engine.h"
#include "FolbyUI/Kit/Window.h"
#include <QApplication>
#include <QtWidgets/QWidget>
