#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

// The top-left corner that centres a window of the given client size on a desktop counted
// from (0, 0); integer halves truncate toward zero, so a larger window gets a negative corner.
QPoint centredPosition(const QSize& window, const QSize& desktop);

// The style sheet file read whole as Latin-1 text; empty when it cannot be opened.
QString loadStyleSheet(const QString& path);

// The application's default font: 8-point Liberation Sans, the sans-serif face with the
// widths the layout was drawn for. Called once, after the QApplication exists.
void applyApplicationFont();

// The start-up steps after the window exists: every observer refreshed with code 0, the
// window centred on the desktop, the application style sheet applied, the window shown.
void showMainWindow(QWidget* window);
