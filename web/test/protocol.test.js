import { test } from "node:test";
import assert from "node:assert/strict";
import {
  LONGEST_MESSAGE_LENGTH, trimBytes, splitControlMessage, splitNicknameList, splitChatEntry, cutBetweenCharacters,
} from "../protocol.js";

const bytes = (text) => Uint8Array.from(Buffer.from(text, "latin1"));
const text = (data) => Buffer.from(data).toString("latin1");

test("the longest message leaves room for the longest name and date-time", () => {
  assert.equal(LONGEST_MESSAGE_LENGTH, 12149);
});

test("trimming drops bytes up to 0x20 at both ends and keeps Shift-JIS bytes", () => {
  assert.equal(text(trimBytes(bytes("\t \r\n hi there\x01 \x00"))), "hi there");
  assert.equal(text(trimBytes(bytes("\x81\x40x\x81\x40"))), "\x81\x40x\x81\x40");
  assert.equal(text(trimBytes(bytes(" \r\n "))), "");
});

test("control messages: name and payload, both trimmed", () => {
  const cases = [
    ["@CLIENTS:a\nb", "CLIENTS", "a\nb"],
    ["@ DRAW :  1:2:3:4: ", "DRAW", "1:2:3:4:"],
    ["@CLR:", "CLR", ""],
    ["@clr:", "clr", ""],
    ["@CLR", "", "@CLR"],
  ];
  for (const [message, name, payload] of cases) {
    const split = splitControlMessage(bytes(message));
    assert.equal(split.name, name, message);
    assert.equal(text(split.payload), payload, message);
  }
  assert.equal(splitControlMessage(bytes("hello @CLR:")), null);
  assert.equal(splitControlMessage(bytes("")), null);
});

test("the roster: one name per line, up to a zero byte", () => {
  const cases = [
    ["A\nB\nLogging In", ["A", "B", "Logging In"]],
    ["A\r\nB\rC", ["A", "B", "C"]],
    ["A\n\nB", ["A", "", "B"]],
    ["A\0B\nC", ["A"]],
    ["", []],
    ["\x96\xbc\x96\xb3\x82\xb5\x82\xb3\x82\xf1", ["\x96\xbc\x96\xb3\x82\xb5\x82\xb3\x82\xf1"]],
  ];
  for (const [payload, names] of cases) assert.deepEqual(splitNicknameList(bytes(payload)).map(text), names, payload);
});

test("chat entries: header line and text; other texts are not entries", () => {
  const entry = splitChatEntry(bytes("\x81\x46Taro\x81\x4612/17/26 9:00:00\r\nhello\r\nthere\r\n"));
  assert.equal(text(entry.header), "\x81\x46Taro\x81\x4612/17/26 9:00:00");
  assert.equal(text(entry.body), "hello\r\nthere");
  assert.equal(splitChatEntry(bytes("plain\r\ntext\r\n")), null);
  assert.equal(splitChatEntry(bytes("\x81\x46no line break")), null);
});

test("a nickname is cut between characters", () => {
  const name = bytes("ab" + "\x82\xa0".repeat(40));
  assert.equal(cutBetweenCharacters(name, 64).length, 64);
  assert.equal(cutBetweenCharacters(bytes("a" + "\x82\xa0".repeat(40)), 64).length, 63);
  assert.equal(cutBetweenCharacters(bytes("short"), 64).length, 5);
});
