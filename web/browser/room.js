// A real room for the page's browser tests: the headless host serving the
// page on a port the system reserved, and a plain TCP guest speaking the
// wire directly.
import { spawn } from "node:child_process";
import { connect } from "node:net";
import { once } from "node:events";

const WAIT_MS = 15000;

// Waits until check() gives something other than undefined, at most
// WAIT_MS; every wait in these tests ends.
export async function waitFor(check, what, limitMs = WAIT_MS) {
  const deadline = Date.now() + limitMs;
  for (;;) {
    const value = await check();
    if (value !== undefined && value !== false) return value;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function reservePort() {
  const holder = spawn(process.env.YORIBA_RESERVE_PORT, [], { stdio: ["pipe", "pipe", "inherit"] });
  let output = "";
  holder.stdout.on("data", (data) => (output += data));
  const port = await waitFor(() => (output.includes("\n") ? Number(output.trim()) : undefined), "a reserved port");
  return { port, release: () => holder.stdin.end() };
}

// Starts yoriba-host --web on a reserved port of 127.0.0.1 and waits until
// its page answers.
export async function startRoom() {
  const reserved = await reservePort();
  const host = spawn(process.env.YORIBA_HOST_PROGRAM,
    ["--web", "--port", String(reserved.port), "--listen", "127.0.0.1", "--address", "127.0.0.1", "--input-rate", "0", "--input-bytes", "0", "--max-per-address", "0", "--connect-rate", "0"],
    { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  host.stdout.on("data", (data) => (output += data));
  host.stderr.on("data", (data) => (output += data));
  const exited = once(host, "exit");
  const url = `http://127.0.0.1:${reserved.port}/`;
  try {
    await waitFor(async () => {
      if (host.exitCode !== null) throw new Error(`yoriba-host exited: ${output}`);
      try {
        return (await fetch(url)).ok;
      } catch {
        return undefined;
      }
    }, "the room's page");
  } catch (error) {
    host.kill("SIGTERM");
    reserved.release();
    throw error;
  }
  return {
    port: reserved.port,
    url,
    output: () => output,
    async stop() {
      if (host.exitCode === null) {
        host.kill("SIGTERM");
        await exited;
      }
      reserved.release();
    },
  };
}

const shiftJis = new TextDecoder("shift_jis");

// A guest on a plain TCP connection: sends Shift-JIS lines and keeps every
// text it receives.
export class PlainGuest {
  static async join(port, nickname) {
    const guest = new PlainGuest(connect(port, "127.0.0.1"));
    await once(guest.socket, "connect");
    guest.send(nickname);
    return guest;
  }

  constructor(socket) {
    this.socket = socket;
    this.texts = [];
    let pending = Buffer.alloc(0);
    socket.on("data", (data) => {
      pending = Buffer.concat([pending, data]);
      let end;
      while ((end = pending.indexOf(0x0a)) >= 0) {
        const line = pending.subarray(0, end).toString("latin1").replace(/\r$/, "");
        pending = pending.subarray(end + 1);
        this.texts.push(Buffer.from(line, "base64"));
      }
    });
    socket.on("error", () => {});
  }

  // text: a Buffer of Shift-JIS bytes, or an ASCII string.
  send(text) {
    this.socket.write(Buffer.from(text).toString("base64") + "\r\n");
  }

  // The texts received so far, read as Shift-JIS.
  read() {
    return this.texts.map((text) => shiftJis.decode(text));
  }

  pieces() {
    return this.read().filter((text) => text.startsWith("@DRAW:"));
  }

  close() {
    this.socket.destroy();
  }
}
