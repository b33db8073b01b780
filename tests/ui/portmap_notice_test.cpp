/*
 * Checks the notice shown to the user for a port-mapping outcome, given whether the room's token
 * carries an address. A table pairs these two inputs with the full expected text, and one loop
 * runs PortmapNotice over it. The outcome picks the main sentence and the port or address filled
 * into it; a token without an address adds a warning after it.
 */
#include "ui/portmap_notice.h"

#include <gtest/gtest.h>

namespace yoriba {
namespace {

using Result = PortmapOutcome::Result;

struct Case {
  const char* name;
  PortmapOutcome outcome;
  // The two kNoRouter rows differ only in this flag: with false, the same sentence is followed by
  // the warning that nobody can get in.
  bool tokenHasAddress;
  const char* notice;
};

TEST(PortmapNotice, EachOutcomeInJapaneseAndATokenWithoutAddressSaysNobodyGetsIn) {
  const Case cases[] = {
      {"Mapped", {Result::kMapped, 4000, "203.0.113.5:4000"}, true,
       "ﾙｰﾀｰのﾎﾟｰﾄを開けました。ｲﾝﾀｰﾈｯﾄからは 203.0.113.5:4000 で入れます。"},
      {"Refused", {Result::kRefused, 4000, ""}, true,
       "ﾙｰﾀｰがﾎﾟｰﾄ 4000 を開けるのを断りました。ﾙｰﾀｰの設定で UPnP を有効にするか、ﾎﾟｰﾄを手で開けてください。"},
      {"Reserved", {Result::kReservedAddress, 4000, "100.64.0.7"}, true,
       "ﾙｰﾀｰの外側のｱﾄﾞﾚｽ 100.64.0.7 はﾌﾟﾛﾊﾞｲﾀﾞｰの NAT の内側のｱﾄﾞﾚｽです。ｲﾝﾀｰﾈｯﾄからは IPv4 では入れないかもしれません。"},
      {"NoRouterAddressTyped", {Result::kNoRouter, 4000, ""}, true,
       "ﾎﾟｰﾄを開けられるﾙｰﾀｰが見つからず、ﾎﾟｰﾄ 4000 は開いていません。ｲﾝﾀｰﾈｯﾄから入ってもらうには、"
       "ﾙｰﾀｰの設定でﾎﾟｰﾄを手で開けてください。"},
      {"NoRouterNoAddress", {Result::kNoRouter, 4000, ""}, false,
       "ﾎﾟｰﾄを開けられるﾙｰﾀｰが見つからず、ﾎﾟｰﾄ 4000 は開いていません。ｲﾝﾀｰﾈｯﾄから入ってもらうには、"
       "ﾙｰﾀｰの設定でﾎﾟｰﾄを手で開けてください。ﾌｼｱﾅｻﾝにｱﾄﾞﾚｽが入っていないので、このままでは誰も入れません。"
       "ｸﾞﾛｰﾊﾞﾙIPを入れてｽﾚを立て直してください。"},
      {"NoOutsideAddress", {Result::kNoOutsideAddress, 23, ""}, false,
       "ﾙｰﾀｰが外側のｱﾄﾞﾚｽを教えてくれませんでした（ﾎﾟｰﾄ 23）。ﾌｼｱﾅｻﾝにｱﾄﾞﾚｽが入っていないので、"
       "このままでは誰も入れません。ｸﾞﾛｰﾊﾞﾙIPを入れてｽﾚを立て直してください。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PortmapNotice(c.outcome, c.tokenHasAddress).toStdString(), c.notice);
  }
}

}  // namespace
}  // namespace yoriba
