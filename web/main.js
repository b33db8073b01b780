// The page's entry: wires the join form, the connection, the log, the
// roster, the input box and the board together.

import { RoomConnection, roomSocketAddress } from "./connection.js";
import { LogView } from "./log_view.js";
import { BoardView, downloadBlob } from "./board_view.js";
import { ShiftJis } from "./shift_jis.js";
import { showCharacterReferences } from "./references.js";
import { LONGEST_MESSAGE_LENGTH, NICKNAME_MOST_BYTES, asciiBytes, trimBytes, splitControlMessage, splitNicknameList, splitChatEntry, cutBetweenCharacters } from "./protocol.js";
import { buildPiece } from "./stroke.js";
import { PenBar } from "./pen_bar.js";

const TEXTS = {
  caption: "Yoriba",
  defaultNickname: "名無しさん",
  connectionLost: "ホストとの接続が切れました",
  notJoined: "接続していません。ﾒﾆｭｰの ｽﾚを開く でｽﾚに入ってから送ってください。書いた文はそのまま残っています。",
  tooLong: "ﾒｯｾｰｼﾞが長すぎて送れません。一度に送れるのは半角で %1 文字（全角ならその半分）までです。分けて送ってください。",
  refused: "ｽﾚにつながりませんでした。ｽﾚがもう閉じているか、ﾌｼｱﾅｻﾝが古いのかもしれません。ｽﾚを立てた人に確かめてください。",
  messageTab: "Message",
  logFile: "yoriba-log.txt",
  boardFile: "yoriba-whiteboard.png",
};

const byId = (id) => document.getElementById(id);
const shiftJis = new ShiftJis();
const hasShiftJisForm = (c) => shiftJis.hasForm(c);

// Shift-JIS bytes as the log and the roster show them: references to
// characters the wire cannot carry shown as those characters, and every
// line break one line break.
function chatText(bytes) {
  return showCharacterReferences(shiftJis.decode(bytes), hasShiftJisForm).replace(/\r\n?/g, "\n");
}

function dateTimeText() {
  return new Date().toLocaleString();
}

const log = new LogView(byId("log"));
const wideLayout = window.matchMedia("(min-width: 900px)");
let connection = null;
let unread = 0;

// --- the log and what is unread ---

function logInView() {
  return !document.hidden && (wideLayout.matches || byId("tab-message").getAttribute("aria-selected") === "true");
}

function showUnread() {
  document.title = unread === 0 ? TEXTS.caption : `(${unread}) ${TEXTS.caption}`;
  byId("tab-message").textContent = unread === 0 ? TEXTS.messageTab : `${TEXTS.messageTab} (${unread})`;
}

function appendToLog(header, body) {
  log.append(header, body);
  if (!logInView()) {
    unread++;
    showUnread();
  }
}

function readUnread() {
  if (!logInView() || unread === 0) return;
  unread = 0;
  showUnread();
}

document.addEventListener("visibilitychange", readUnread);
wideLayout.addEventListener("change", readUnread);

// --- what the room sends ---

const board = new BoardView(byId("board"), (pen, points) => connection?.send(asciiBytes(buildPiece(pen, points))));
new PenBar(byId("pens"), board);

function replaceRoster(names) {
  const roster = byId("roster");
  roster.replaceChildren(...names.map((name) => {
    const item = document.createElement("li");
    item.textContent = chatText(name);
    return item;
  }));
}

function received(text) {
  if (text[0] !== 0x40) {
    const entry = splitChatEntry(text);
    if (entry) appendToLog(chatText(entry.header), chatText(entry.body));
    else appendToLog(null, chatText(text));
    return;
  }
  const message = splitControlMessage(text);
  if (message.name === "CLIENTS") {
    replaceRoster(splitNicknameList(message.payload));
  } else if (message.name === "DRAW") {
    try {
      board.drawPiece(String.fromCharCode(...message.payload));
    } catch {
      // A piece that does not read ends where it stops; the room goes on.
    }
  } else if (message.name === "STROKE") {
    try {
      board.drawStyledPiece(String.fromCharCode(...message.payload));
    } catch {
      // A styled piece that does not read is not drawn at all.
    }
  } else if (message.name === "CLR") {
    board.clear();
  }
}

// --- joining and leaving ---

function showJoinForm(shown) {
  byId("join-form").hidden = !shown;
  document.body.classList.toggle("joined", !shown);
}

function nicknameBytes() {
  const name = trimBytes(shiftJis.encode(byId("nickname").value));
  const cut = trimBytes(cutBetweenCharacters(name, NICKNAME_MOST_BYTES));
  return cut.length > 0 ? cut : shiftJis.encode(TEXTS.defaultNickname);
}

function join() {
  if (connection) return;
  byId("join").disabled = true;
  connection = new RoomConnection(roomSocketAddress(location), nicknameBytes(), {
    opened() {
      showJoinForm(false);
      showSendError(null);
      byId("text").focus();
    },
    received,
    closed(wasOpen) {
      connection = null;
      byId("join").disabled = false;
      replaceRoster([]);
      if (wasOpen) appendToLog(null, `${dateTimeText()} ${TEXTS.connectionLost}`);
      else appendToLog(null, TEXTS.refused);
      showJoinForm(true);
    },
  });
}

byId("join-form").addEventListener("submit", (event) => {
  event.preventDefault();
  join();
});

// --- sending ---

function showSendError(sentence) {
  const error = byId("send-error");
  error.hidden = sentence === null;
  error.textContent = sentence ?? "";
}

function send() {
  const box = byId("text");
  const text = trimBytes(shiftJis.encode(box.value.replace(/\r?\n/g, "\r\n")));
  if (text.length === 0) return;
  if (!connection || !connection.open) {
    showSendError(TEXTS.notJoined);
    return;
  }
  if (text.length > LONGEST_MESSAGE_LENGTH) {
    showSendError(TEXTS.tooLong.replace("%1", String(LONGEST_MESSAGE_LENGTH)));
    return;
  }
  connection.send(text);
  showSendError(null);
  box.value = "";
}

byId("send-form").addEventListener("submit", (event) => {
  event.preventDefault();
  send();
  byId("text").focus();
});

byId("text").addEventListener("keydown", (event) => {
  if (event.key === "Enter" && event.shiftKey && !event.isComposing) {
    event.preventDefault();
    send();
  }
});

// --- the board's commands ---

byId("clear").addEventListener("click", () => {
  // Escape closes the question without an answer: that must not count as
  // the last one.
  byId("clear-dialog").returnValue = "";
  byId("clear-dialog").showModal();
});
byId("clear-dialog").addEventListener("close", () => {
  if (byId("clear-dialog").returnValue !== "ok") return;
  board.clear();
  connection?.send(asciiBytes("@CLR:"));
});

byId("save-board").addEventListener("click", () => board.savePng(TEXTS.boardFile));
byId("save-log").addEventListener("click", () => {
  downloadBlob(new Blob([log.text()], { type: "text/plain;charset=utf-8" }), TEXTS.logFile);
});

// --- tabs on narrow screens ---

for (const tab of document.querySelectorAll("[role=tab]")) {
  tab.addEventListener("click", () => {
    for (const other of document.querySelectorAll("[role=tab]")) {
      const selected = other === tab;
      other.setAttribute("aria-selected", String(selected));
      byId(other.getAttribute("aria-controls")).classList.toggle("shown", selected);
    }
    readUnread();
  });
}

// --- the program's link and the connection's note ---

if (!byId("open-program").getAttribute("href").startsWith("yoriba:")) {
  // Served without a room to name.
  byId("open-program").hidden = true;
  byId("invite-text").hidden = true;
}
byId("plain-note").hidden = location.protocol !== "http:";

byId("nickname").select();
byId("nickname").focus();
