// The board's shared picture cases: the same file is read by the web page's
// tests, so both boards are held to the same pixels for the same messages.

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <set>
#include <string>
#include <utility>

#include "text/convert_error.h"
#include "text/trim.h"
#include "whiteboard/styled_piece.h"
#include "whiteboard/whiteboard.h"

namespace yoriba {
namespace {

// A picture's digest: SHA-256 of its pixels as R, G, B, A bytes, row by row.
std::string PictureDigest(const QImage& image) {
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (int y = 0; y < rgba.height(); ++y) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(rgba.constScanLine(y)), rgba.width() * 4));
  }
  return hash.result().toHex().toStdString();
}

std::set<std::pair<int, int>> BlackPixels(const QImage& image) {
  std::set<std::pair<int, int>> black;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == 0xFF000000) black.emplace(x, y);
    }
  }
  return black;
}

void Apply(Whiteboard& board, const std::string& message) {
  if (message.starts_with("@CLR:")) {
    board.Clear();
  } else if (message.starts_with("@STROKE:")) {
    // A styled piece is drawn whole or not at all.
    try {
      board.DrawStyledPiece(ReadStyledPiece(Trim(message.substr(8))));
    } catch (const EConvertError&) {
    }
  } else if (message.starts_with("@DRAW:")) {
    try {
      board.DrawPiece(message.substr(6));
    } catch (const EConvertError&) {
      // The lines before the bad field stay, which is what the case checks.
    }
  } else {
    FAIL() << "no such message in the board cases: " << message;
  }
}

TEST(BoardCasesTest, EveryCaseGivesItsPicture) {
  QFile file(QStringLiteral(YORIBA_BOARD_CASES));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QJsonArray cases = QJsonDocument::fromJson(file.readAll()).object()[QStringLiteral("cases")].toArray();
  ASSERT_FALSE(cases.isEmpty());
  for (const QJsonValue& value : cases) {
    const QJsonObject testCase = value.toObject();
    SCOPED_TRACE(testCase[QStringLiteral("name")].toString().toStdString());
    Whiteboard board;
    for (const QJsonValue& message : testCase[QStringLiteral("messages")].toArray()) {
      Apply(board, message.toString().toStdString());
    }
    if (testCase.contains(QStringLiteral("black"))) {
      std::set<std::pair<int, int>> expected;
      for (const QJsonValue& pixel : testCase[QStringLiteral("black")].toArray()) {
        expected.emplace(pixel.toArray()[0].toInt(), pixel.toArray()[1].toInt());
      }
      EXPECT_EQ(BlackPixels(board.Image()), expected);
    }
    if (testCase.contains(QStringLiteral("sha256"))) {
      EXPECT_EQ(PictureDigest(board.Image()), testCase[QStringLiteral("sha256")].toString().toStdString());
    }
  }
}

}  // namespace
}  // namespace yoriba
