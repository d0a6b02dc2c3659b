// The native runtime of every page. Wrapped by the framework in a function together with qwebchannel.js.
'use strict';
if (window.__ORVANE__) {
    return;
}
const doc = Array.from(crypto.getRandomValues(new Uint8Array(16)), (b) => b.toString(16).padStart(2, '0')).join('');
const calls = new Map();
const channels = new Map();
// The pieces so far of each big answer or message, by call or channel: the call's response or the channel's message
// brings the last one.
const pieces = new Map();
// The most a message to the program may hold, in bytes of UTF-8; the program refuses a longer one unread.
const MAX_MESSAGE_BYTES = 16 * 1024 * 1024;
const Encoder = TextEncoder;
const queue = [];
let nextId = 1;
let bridge = null;
// Calls whose function arguments keep receiving messages after the answer (menu and tray events, listeners).
const lasting = new Set(['plugin:menu|new', 'plugin:tray|new', 'plugin:app|register_listener',
    'plugin:notification|register_listener']);

// The engine's web channel reads a text with a quote, a backslash or a control character in it one character at a
// time, holding the program's event loop for long with a big message; these are sent as %XX (and so is "%"), and
// the program reads them back.
const ESCAPED = /[%"\\\u0000-\u001f\u007f]/g;
function escaped(text) {
    return text.replace(ESCAPED, (c) => (c.charCodeAt(0) < 16 ? '%0' : '%') + c.charCodeAt(0).toString(16));
}

// A big message crosses in pieces, each of which the engine converts in one go on the program's event loop; the
// last one goes through invoke_escaped. A piece ends neither inside an escape nor between the halves of a character.
const PIECE = 1024 * 1024;
function sendInPieces(text) {
    let at = 0;
    while (text.length - at > PIECE) {
        let end = at + PIECE;
        const high = text.charCodeAt(end - 1);
        if (high >= 0xd800 && high < 0xdc00) end -= 1;
        if (text[end - 1] === '%') end -= 1;
        else if (text[end - 2] === '%') end -= 2;
        bridge.invoke_piece(doc, text.slice(at, end));
        at = end;
    }
    bridge.invoke_escaped(doc, at === 0 ? text : text.slice(at));
}

function send(text) {
    if (bridge) {
        sendInPieces(escaped(text));
    } else {
        queue.push(text);
    }
}

function connect(attempt) {
    if (typeof qt === 'undefined' || !qt.webChannelTransport) {
        if (attempt < 200) {
            setTimeout(() => connect(attempt + 1), 5);
        }
        return;
    }
    new QWebChannel(qt.webChannelTransport, (channel) => {
        bridge = channel.objects.orvane;
        bridge.attach(doc);
        bridge.piece.connect((d, id, text) => {
            if (d !== doc || (!calls.has(id) && !channels.has(id))) return;
            const parts = pieces.get(id);
            if (parts) parts.push(text);
            else pieces.set(id, [text]);
        });
        bridge.response.connect((d, id, ok, text) => {
            if (d !== doc) return;
            const parts = pieces.get(id);
            pieces.delete(id);
            const call = calls.get(id);
            if (!call) return;
            calls.delete(id);
            if (parts) {
                parts.push(text);
                text = parts.join('');
            }
            if (!ok || !call.lasting) call.channels.forEach((c) => channels.delete(c));
            let value = null;
            try {
                value = JSON.parse(text);
            } catch (e) {
                value = String(text);
            }
            if (ok) call.resolve(value);
            else call.reject(value);
        });
        bridge.message.connect((d, id, text) => {
            if (d !== doc) return;
            const parts = pieces.get(id);
            pieces.delete(id);
            const handler = channels.get(id);
            if (!handler) return;
            if (parts) {
                parts.push(text);
                text = parts.join('');
            }
            let value = null;
            try {
                value = JSON.parse(text);
            } catch (e) {
                return;
            }
            try {
                handler(value);
            } catch (e) {
                setTimeout(() => {
                    throw e;
                });
            }
        });
        queue.splice(0).forEach(send);
    });
}

// Whether `text` takes more than MAX_MESSAGE_BYTES as UTF-8 (a lone surrogate takes three, as it does in transit).
function tooLarge(text) {
    // A UTF-16 unit takes one to three bytes.
    if (text.length > MAX_MESSAGE_BYTES) return true;
    if (text.length * 3 <= MAX_MESSAGE_BYTES) return false;
    return new Encoder().encodeInto(text, new Uint8Array(MAX_MESSAGE_BYTES)).read < text.length;
}

function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
        if (typeof cmd !== 'string') {
            reject('command name must be a string');
            return;
        }
        let payload = args === undefined || args === null ? {} : args;
        let bytes = false;
        const created = [];
        if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) {
            const view = payload instanceof ArrayBuffer ? new Uint8Array(payload)
                : new Uint8Array(payload.buffer, payload.byteOffset, payload.byteLength);
            payload = Array.from(view);
            bytes = true;
        } else if (typeof payload === 'object' && !Array.isArray(payload)) {
            const copy = {};
            for (const key of Object.keys(payload)) {
                const value = payload[key];
                if (typeof value === 'function') {
                    const channel = nextId++;
                    channels.set(channel, value);
                    created.push(channel);
                    copy[key] = { __channel: channel };
                } else {
                    copy[key] = value;
                }
            }
            payload = copy;
        }
        const id = nextId++;
        let text;
        try {
            // The head comes first so that native code can answer a message whose arguments it cannot read.
            text = JSON.stringify({ callback: id, cmd, payload, bytes });
        } catch (e) {
            created.forEach((c) => channels.delete(c));
            reject(String(e));
            return;
        }
        if (tooLarge(text)) {
            created.forEach((c) => channels.delete(c));
            reject(`the call to \`${cmd}\` was refused: message too large: a page may send at most 16 MiB ` +
                `(${MAX_MESSAGE_BYTES} bytes) in one message`);
            return;
        }
        calls.set(id, { resolve, reject, channels: created, lasting: lasting.has(cmd) });
        send(text);
    });
}

function listen(event, handler) {
    const id = nextId++;
    channels.set(id, (message) => handler(message && message.payload));
    return invoke('plugin:event|listen', { event, handler: id }).then(
        (eventId) => () => {
            channels.delete(id);
            invoke('plugin:event|unlisten', { event, eventId }).catch(() => {});
        },
        (error) => {
            channels.delete(id);
            throw error;
        });
}

// A channel that outlives the call it is passed to (a function argument lasts only until the call is answered):
// for commands that keep a handler, such as listeners of a service. Pass the returned object as the argument.
function channel(handler) {
    if (typeof handler !== 'function') {
        throw new TypeError('a channel needs a function');
    }
    const id = nextId++;
    channels.set(id, handler);
    return Object.freeze({ __channel: id });
}

function closeChannel(ref) {
    if (ref && typeof ref.__channel === 'number') {
        channels.delete(ref.__channel);
    }
}

function emit(event, payload) {
    return invoke('plugin:event|emit', { event, payload: payload === undefined ? null : payload }).then(() => undefined);
}

Object.defineProperty(window, '__ORVANE_NATIVE__', { value: true, enumerable: false, configurable: false, writable: false });
Object.defineProperty(window, '__ORVANE__', {
    value: Object.freeze({ invoke, listen, emit, channel, closeChannel }),
    enumerable: false,
    configurable: false,
    writable: false,
});
connect(0);
