// Drives one scenario per window, chosen by the URL fragment, and reports back through the runtime.
const R = window.__ORVANE__;
const mode = location.hash.slice(1);

async function settle(promise) {
    try {
        return { ok: true, value: await promise };
    } catch (error) {
        return { ok: false, value: typeof error === 'string' ? error : String(error) };
    }
}

async function calls() {
    let violation = null;
    document.addEventListener('securitypolicyviolation', (event) => {
        violation = event.blockedURI;
    });
    const results = {};
    results.native = window.__ORVANE_NATIVE__ === true;
    results.echo = await settle(R.invoke('echo', { text: 'hi' }));
    results.fail = await settle(R.invoke('fail'));
    results.unknown = await settle(R.invoke('nope'));
    results.caseDiffers = await settle(R.invoke('Echo', { text: 'x' }));
    results.version = await settle(R.invoke('plugin:app|version'));
    results.denied = await settle(R.invoke('plugin:updater|check'));
    results.unsupported = await settle(R.invoke('plugin:app|no_such_command'));
    results.nonObject = await settle(R.invoke('echo', [1, 2]));
    results.big = await settle(R.invoke('length', { text: 'x'.repeat(4 * 1024 * 1024) }));
    results.badListen = await settle(R.invoke('plugin:event|listen', { event: 'bad name!', handler: 1 }));
    results.policy = document.querySelector('meta[http-equiv="Content-Security-Policy"]')?.content ?? null;
    results.thirdOrigin = await settle(fetch('http://127.0.0.1:9/blocked').then(() => 'loaded'));
    await new Promise((resolve) => setTimeout(resolve, 100));
    results.violation = violation;
    location.hash = '#calls-done';
    await new Promise((resolve) => setTimeout(resolve, 100));
    await R.invoke('report', { name: 'calls', results });
}

async function events() {
    const got = [];
    await R.listen('tick', (payload) => {
        got.push(payload);
        if (got.length === 3) {
            R.invoke('report', { name: 'ticks', results: got });
        }
    });
    const unlisten = await R.listen('never', () => R.invoke('report', { name: 'unlistened-fired' }));
    unlisten();
    await R.emit('ping', { from: mode });
    await R.invoke('report', { name: 'listening' });
}

if (mode === 'calls') {
    calls();
} else {
    events();
}
