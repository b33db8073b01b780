/*
 * Registers replacement families with Qt for the named faces and builds fonts sized in pixels.
 */
#include "ui/fonts.h"

#include <QStringList>

namespace yoriba {
namespace {

const QStringList kStandIns = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")};

}  // namespace

void InstallFontSubstitutes() {
  QFont::insertSubstitutions(QString::fromUtf8(kPGothicFace), kStandIns);
  QFont::insertSubstitutions(QString::fromUtf8(kUiGothicFace), kStandIns);
}

QFont PixelFont(const char* face, int pixelSize) {
  QFont font(QString::fromUtf8(face));
  // Pixels, unlike points, do not scale with the screen's DPI, so text keeps fitting fixed
  // layouts.
  font.setPixelSize(pixelSize);
  return font;
}

}  // namespace yoriba
