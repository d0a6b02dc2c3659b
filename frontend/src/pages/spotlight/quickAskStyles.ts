export const QUICK_ASK_CSS = `
html, body, #root { background: transparent !important; }
.ov-quick-ask {
  box-sizing: border-box;
  width: 100vw;
  height: 100vh;
  padding: 8px;
  display: flex;
  align-items: center;
  justify-content: center;
  background: transparent;
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Inter, Roboto, sans-serif;
}
.ov-quick-ask-panel {
  width: 100%;
  max-width: 640px;
  background: #0A0A0D;
  border: 1px solid #232329;
  border-radius: 16px;
  box-shadow: 0 24px 64px rgba(0,0,0,0.72);
  overflow: hidden;
  color: #F4F4F5;
}
.ov-quick-ask-form {
  display: flex;
  flex-direction: row;
  align-items: center;
  gap: 10px;
  padding: 12px 14px;
  border-bottom: 1px solid #1B1B20;
  margin: 0;
}
.ov-quick-ask-badge {
  width: 24px;
  height: 24px;
  border-radius: 7px;
  background: #141419;
  border: 1px solid #26262E;
  display: flex;
  align-items: center;
  justify-content: center;
  font-size: 12px;
  font-weight: 700;
  color: #F4F4F5;
  flex-shrink: 0;
}
.ov-quick-ask-input {
  flex: 1;
  min-width: 0;
  background: transparent;
  border: none;
  outline: none;
  color: #F4F4F5;
  font-family: inherit;
  font-size: 15px;
  letter-spacing: -0.01em;
  padding: 0;
}
.ov-quick-ask-send {
  height: 30px;
  padding: 0 13px;
  border-radius: 999px;
  border: none;
  font-family: inherit;
  font-size: 12.5px;
  font-weight: 600;
  flex-shrink: 0;
  background: #F2F2F2;
  color: #0A0A0C;
  cursor: pointer;
}
.ov-quick-ask-send:disabled {
  background: #1C1C22;
  color: #71717A;
  cursor: default;
}
.ov-quick-ask-footer {
  display: flex;
  align-items: center;
  justify-content: space-between;
  padding: 8px 14px;
  background: #070709;
  gap: 8px;
}
.ov-quick-ask-chips {
  display: flex;
  flex-wrap: wrap;
  gap: 6px;
}
.ov-quick-ask-chip {
  background: #111116;
  border: 1px solid #222228;
  border-radius: 999px;
  color: #D4D4D8;
  font-family: inherit;
  font-size: 11.5px;
  font-weight: 500;
  padding: 3px 9px;
  cursor: pointer;
}
.ov-quick-ask-hint {
  font-size: 11px;
  color: #71717A;
  white-space: nowrap;
}
`;
