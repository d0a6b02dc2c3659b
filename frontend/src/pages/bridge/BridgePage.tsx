import { useCallback, useEffect, useState } from 'preact/hooks';
import { useDesktop } from '../../desktop/DesktopProvider';
import { startBridge, stopBridge } from '../../native/wrappers';
import { trimWhiteSpace } from '../../services/text';
import {
  type BridgeTunnel,
  CONNECTOR_TOKEN_PREFIX,
  DEFAULT_LABEL,
  DEFAULT_TARGETS,
  errorMessage,
  isConnected,
  logLineKeys,
  type MintedTunnel,
  PASTE_TOKEN_MESSAGE,
  statusDetail,
  statusHeadline,
  timeOfDay,
  tunnelDraft,
  tunnelsOf,
  visibleLogs,
} from './bridgeModel';
import { ConfirmDialog } from './ConfirmDialog';
import { Icon } from './icons';

const CREATE_FAILED_TEXT = 'Could not create bridge tunnel.';
const START_FAILED_TEXT = 'Failed to start local Bridge service.';

const muted = { color: 'var(--ov-text-muted)' };

export function BridgePage() {
  const { client, baseUrl, bridgeSnapshot, confirmDialog, pendingConfirm, resolvePendingConfirm } = useDesktop();
  const [tunnels, setTunnels] = useState<BridgeTunnel[]>([]);
  const [label, setLabel] = useState(DEFAULT_LABEL);
  const [targets, setTargets] = useState(DEFAULT_TARGETS);
  const [permissions, setPermissions] = useState('read_only');
  const [tokens, setTokens] = useState<Record<string, string>>({});
  const [error, setError] = useState<string | null>(null);

  const loadList = useCallback(async () => {
    try {
      setTunnels(tunnelsOf(await client.bridge.list()));
    } catch {
      setTunnels([]);
    }
  }, [client]);

  useEffect(() => {
    void loadList();
  }, [loadList]);

  const mint = async (event: Event) => {
    event.preventDefault();
    setError(null);
    try {
      const minted = (await client.bridge.create(tunnelDraft(label, targets, permissions))) as MintedTunnel;
      const tunnel = minted.tunnel;
      setTokens((map) => ({ ...map, [tunnel.id]: minted.connectorToken }));
      await loadList();
      await startBridge({
        baseUrl,
        tunnelId: tunnel.id,
        connectorToken: minted.connectorToken,
        allowedTargets: tunnel.allowedTargets,
      });
    } catch (failure) {
      setError(errorMessage(failure, CREATE_FAILED_TEXT));
    }
  };

  const start = async (tunnel: BridgeTunnel) => {
    setError(null);
    const token = trimWhiteSpace(tokens[tunnel.id] ?? '');
    if (token === '') {
      setError(PASTE_TOKEN_MESSAGE);
      return;
    }
    try {
      await startBridge({ baseUrl, tunnelId: tunnel.id, connectorToken: token, allowedTargets: tunnel.allowedTargets });
    } catch (failure) {
      setError(errorMessage(failure, START_FAILED_TEXT));
    }
  };

  const stop = () => {
    setError(null);
    stopBridge().catch(() => undefined);
  };

  const revoke = async (tunnel: BridgeTunnel) => {
    setError(null);
    const confirmed = await confirmDialog({
      title: 'Revoke bridge tunnel?',
      message: `Disconnect local tunnel "${tunnel.label}"?`,
      confirmLabel: 'Revoke tunnel',
      destructive: true,
    });
    if (!confirmed) return;
    try {
      await client.bridge.revoke(tunnel.id);
    } catch {
      return;
    }
    await loadList();
  };

  const status = bridgeSnapshot;
  const logs = visibleLogs(status.logs ?? []);
  const logKeys = logLineKeys(logs);

  return (
    <div
      class="ov-bridge-page"
      style={{
        flex: 1,
        minHeight: '100%',
        boxSizing: 'border-box',
        overflowY: 'auto',
        padding: '20px',
        display: 'flex',
        flexDirection: 'column',
        gap: '16px',
      }}
    >
      <header style={{ display: 'flex', justifyContent: 'space-between', alignItems: 'center', gap: '12px' }}>
        <div>
          <h1 class="ov-display" style={{ fontSize: '19px', margin: 0 }}>
            Orvane Bridge · Built-in Linux Connector
          </h1>
          <div style={{ fontSize: '12.5px', color: 'var(--ov-text-secondary)' }}>
            Expose local internal HTTP services securely to your Orvane agents without opening inbound ports.
          </div>
        </div>
        <button type="button" class="ov-btn" onClick={() => void loadList()}>
          <Icon name="arrow-counter-clockwise" size={14} />
          Refresh
        </button>
      </header>

      <section
        class="ov-card"
        style={{ padding: '14px', display: 'flex', justifyContent: 'space-between', alignItems: 'center' }}
      >
        <div style={{ display: 'flex', alignItems: 'center', gap: '10px' }}>
          <Icon
            name="plugs"
            size={18}
            color={status.running ? 'var(--ov-success)' : 'var(--ov-text-muted)'}
          />
          <div>
            <div style={{ fontWeight: 600 }}>{statusHeadline(status)}</div>
            <div class="ov-mono" style={{ fontSize: '11.5px', ...muted }}>
              {statusDetail(status)}
            </div>
          </div>
        </div>
        {status.running && (
          <button type="button" class="ov-btn ov-btn-danger" onClick={stop}>
            <Icon name="stop" size={14} />
            Stop Bridge
          </button>
        )}
      </section>

      {error !== null && (
        <div
          class="ov-card"
          role="alert"
          style={{ padding: '10px', borderColor: 'var(--ov-danger)', color: 'var(--ov-danger)' }}
        >
          {error}
        </div>
      )}

      <form
        class="ov-card"
        onSubmit={(e) => void mint(e)}
        style={{
          padding: '14px',
          display: 'grid',
          gridTemplateColumns: '1fr 1.6fr auto auto',
          gap: '8px',
          alignItems: 'center',
        }}
      >
        <input
          class="ov-input"
          placeholder="Bridge label"
          aria-label="Bridge label"
          value={label}
          onInput={(e) => setLabel((e.currentTarget as HTMLInputElement).value)}
        />
        <input
          class="ov-input ov-mono"
          placeholder="http://localhost:3000"
          aria-label="Allowed targets"
          value={targets}
          onInput={(e) => setTargets((e.currentTarget as HTMLInputElement).value)}
        />
        <select
          class="ov-select"
          aria-label="Permissions"
          value={permissions}
          onChange={(e) => setPermissions((e.currentTarget as HTMLSelectElement).value)}
        >
          <option value="read_only">Read only</option>
          <option value="read_write">Read & Write</option>
        </select>
        <button type="submit" class="ov-btn ov-btn-primary">
          <Icon name="plus" size={14} />
          Mint & Connect
        </button>
      </form>

      <section class="ov-card" style={{ overflow: 'hidden' }}>
        {tunnels.length === 0 ? (
          <div style={{ padding: '24px', textAlign: 'center', fontSize: '13px', ...muted }}>
            No bridge tunnels configured yet. Create one above to securely reach local services.
          </div>
        ) : (
          tunnels.map((tunnel) => (
            <TunnelRow
              key={tunnel.id}
              tunnel={tunnel}
              connected={isConnected(status, tunnel.id)}
              token={tokens[tunnel.id] ?? ''}
              onToken={(value) => setTokens((map) => ({ ...map, [tunnel.id]: value }))}
              onStart={() => void start(tunnel)}
              onRevoke={() => void revoke(tunnel)}
            />
          ))
        )}
      </section>

      {logs.length > 0 && (
        <section class="ov-card" style={{ padding: '12px', background: 'var(--ov-inset)' }}>
          <div class="ov-mono" style={{ fontSize: '11px', marginBottom: '6px', ...muted }}>
            BRIDGE LOG
          </div>
          {/* Keyed per line (see logLineKeys); one text node per row, the least the engine lays out again. */}
          {logs.map((entry, i) => (
            <div
              key={logKeys[i]}
              class="ov-mono ov-bridge-log-line"
              style={{
                fontSize: '11.5px',
                color: entry.level === 'error' ? 'var(--ov-danger)' : 'var(--ov-text-secondary)',
              }}
            >
              {`[${timeOfDay(entry.at)}] ${entry.message}`}
            </div>
          ))}
        </section>
      )}

      {pendingConfirm && <ConfirmDialog request={pendingConfirm} onAnswer={resolvePendingConfirm} />}
    </div>
  );
}

function TunnelRow(props: {
  tunnel: BridgeTunnel;
  connected: boolean;
  token: string;
  onToken: (value: string) => void;
  onStart: () => void;
  onRevoke: () => void;
}) {
  const { tunnel } = props;
  const targets = Array.isArray(tunnel.allowedTargets) ? tunnel.allowedTargets.join(', ') : '';
  return (
    <div class="ov-row" style={{ flexWrap: 'wrap' }} data-tunnel-id={tunnel.id}>
      <div style={{ minWidth: '240px' }}>
        <div style={{ fontWeight: 600 }}>{tunnel.label}</div>
        <div class="ov-mono" style={{ fontSize: '11.5px', ...muted }}>
          {targets} · {tunnel.permissions}
        </div>
      </div>
      <div style={{ display: 'flex', gap: '6px', alignItems: 'center', flex: 1, justifyContent: 'flex-end' }}>
        {props.connected ? (
          <span class="ov-pill" style={{ color: 'var(--ov-success)' }}>
            CONNECTED LOCALLY
          </span>
        ) : (
          <>
            <input
              class="ov-input ov-mono"
              style={{ maxWidth: '230px' }}
              placeholder={`${CONNECTOR_TOKEN_PREFIX}... token`}
              aria-label={`Connector token for ${tunnel.label}`}
              autoComplete="off"
              spellcheck={false}
              value={props.token}
              onInput={(e) => props.onToken((e.currentTarget as HTMLInputElement).value)}
            />
            <button type="button" class="ov-btn ov-btn-primary" onClick={props.onStart}>
              <Icon name="play" size={14} />
              Start
            </button>
          </>
        )}
        <button
          type="button"
          class="ov-btn ov-btn-danger"
          aria-label={`Revoke bridge ${tunnel.label}`}
          onClick={props.onRevoke}
        >
          <Icon name="trash" size={14} />
        </button>
      </div>
    </div>
  );
}
