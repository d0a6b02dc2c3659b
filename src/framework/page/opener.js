// Links meant for a new window (or clicked with Ctrl or Shift), and mail and telephone links, open in the desktop's
// default handler.
window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) {
        return;
    }
    const start = event.composedPath ? event.composedPath()[0] : event.target;
    const anchor = start && start.closest ? start.closest('a[href]') : null;
    if (!anchor) {
        return;
    }
    let url;
    try {
        url = new URL(anchor.href, document.baseURI);
    } catch (e) {
        return;
    }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) {
        return;
    }
    // The engine hands no link of a scheme it does not load to the desktop: mail and telephone links go through
    // the opener wherever they were meant to open.
    const base = document.querySelector('base[target]');
    const target = anchor.getAttribute('target') || (base ? base.getAttribute('target') : '');
    const elsewhere = target === '_blank' || event.ctrlKey || event.shiftKey;
    if (!elsewhere && (url.protocol === 'http:' || url.protocol === 'https:')) {
        return;
    }
    event.preventDefault();
    window.__ORVANE__.invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
});
