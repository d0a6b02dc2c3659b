const SYSTEM_FONT = `-apple-system, BlinkMacSystemFont, "Segoe UI", sans-serif`;

export const SPLASH_CSS = `
.ov-splash-root {
  position: fixed;
  inset: 0;
  display: flex;
  align-items: center;
  justify-content: center;
  overflow: hidden;
  user-select: none;
  -webkit-user-select: none;
  background:
    radial-gradient(circle at 50% 48%, rgba(255, 205, 130, 0.055) 0%, rgba(242, 242, 242, 0.018) 26%, transparent 56%),
    radial-gradient(rgba(255, 255, 255, 0.045) 1px, transparent 1px) 0 0 / 24px 24px repeat,
    #000000;
  clip-path: circle(150% at 50% 50%);
  transition: clip-path 360ms cubic-bezier(0.16, 1, 0.3, 1), opacity 320ms ease;
}
.ov-splash-root.is-exit { opacity: 0; }
.ov-splash-stage {
  display: flex;
  flex-direction: column;
  align-items: center;
  justify-content: center;
  gap: 22px;
  transition: transform 320ms cubic-bezier(0.16, 1, 0.3, 1), opacity 240ms ease;
}
.is-exit .ov-splash-stage { transform: scale(1.06); opacity: 0; }
.ov-splash-logo-wrap {
  position: relative;
  width: 212px;
  height: 82px;
  overflow: hidden;
  display: flex;
  align-items: center;
  justify-content: center;
  animation: ovWordmarkSettle 560ms cubic-bezier(0.16, 1, 0.3, 1) 1 both;
}
.ov-splash-wordmark {
  width: 212px;
  height: 82px;
  object-fit: contain;
  -webkit-user-drag: none;
}
.ov-splash-sheen {
  position: absolute;
  top: -30%;
  left: -140px;
  width: 96px;
  height: 160%;
  background: linear-gradient(90deg, transparent, rgba(255, 255, 255, 0.24), transparent);
  transform: rotate(18deg);
  pointer-events: none;
  animation: ovSheenSweep 520ms cubic-bezier(0.65, 0, 0.35, 1) 300ms 1 forwards;
}
.ov-splash-readiness {
  display: flex;
  flex-direction: column;
  align-items: center;
  gap: 10px;
  opacity: 0;
  transition: opacity 220ms ease;
}
.is-ready .ov-splash-readiness { opacity: 1; }
.ov-splash-hairline {
  width: 120px;
  height: 1.5px;
  border-radius: 1px;
  background: rgba(255, 255, 255, 0.12);
  overflow: hidden;
}
.ov-splash-hairline-fill {
  height: 100%;
  width: 0%;
  border-radius: 1px;
  background: #F2F2F2;
  animation: ovHairlineFill 460ms cubic-bezier(0.65, 0, 0.35, 1) 500ms 1 forwards;
}
.ov-splash-caption {
  font-size: 11px;
  font-family: ${SYSTEM_FONT};
  letter-spacing: 0.03em;
  color: #868696;
}
.ov-splash-update {
  position: fixed;
  bottom: 22px;
  right: 22px;
  display: flex;
  flex-direction: row;
  align-items: center;
  gap: 10px;
  padding: 8px 14px;
  border-radius: 999px;
  background: #101013;
  border: 1px solid rgba(255, 255, 255, 0.14);
  color: #F5F5F7;
  font-size: 12.5px;
}
.ov-splash-update .ov-btn {
  min-height: 24px;
  padding: 0 10px;
  font-size: 11px;
}
.ov-splash-update .ov-btn.ov-btn-primary {
  background: #F2F2F2;
  color: #0A0A0C;
}
@keyframes ovWordmarkSettle {
  from { opacity: 0; transform: translateY(6px) scale(0.96); }
  to { opacity: 1; transform: translateY(0) scale(1); }
}
@keyframes ovSheenSweep {
  from { left: -140px; }
  to { left: 260px; }
}
@keyframes ovHairlineFill {
  from { width: 8%; }
  to { width: 100%; }
}
@media (prefers-reduced-motion: reduce) {
  .ov-splash-root, .ov-splash-stage, .ov-splash-readiness { transition: none; }
  .ov-splash-logo-wrap { animation: none; }
  .ov-splash-sheen { animation: none; display: none; }
  .ov-splash-hairline-fill { animation: none; width: 100%; }
}
`;

export const SPLASH_OFFLINE_CSS = `
.ov-splash-root {
  position: fixed;
  inset: 0;
  display: flex;
  align-items: center;
  justify-content: center;
  background: #000000;
  color: #F5F5F7;
  font-family: ${SYSTEM_FONT};
}
.ov-splash-offline {
  display: flex;
  flex-direction: column;
  align-items: center;
  text-align: center;
  max-width: 400px;
  padding: 32px;
  gap: 12px;
}
.ov-splash-offline-logo {
  height: 44px;
  width: auto;
  margin-bottom: 6px;
  -webkit-user-drag: none;
}
.ov-splash-offline h1 {
  margin: 0;
  font-size: 20px;
  color: #F5F5F7;
}
.ov-splash-offline p {
  margin: 0;
  font-size: 13.5px;
  line-height: 1.55;
  color: #A6A6B4;
}
.ov-splash-actions {
  display: flex;
  gap: 10px;
  margin-top: 8px;
  flex-wrap: wrap;
  justify-content: center;
}
`;
