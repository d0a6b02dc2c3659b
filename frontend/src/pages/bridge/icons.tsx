import arrowCounterClockwise from '@phosphor-icons/core/assets/regular/arrow-counter-clockwise.svg?raw';
import play from '@phosphor-icons/core/assets/regular/play.svg?raw';
import plugs from '@phosphor-icons/core/assets/regular/plugs.svg?raw';
import plus from '@phosphor-icons/core/assets/regular/plus.svg?raw';
import stop from '@phosphor-icons/core/assets/regular/stop.svg?raw';
import trash from '@phosphor-icons/core/assets/regular/trash.svg?raw';

function pathData(svg: string): string {
  return /\sd="([^"]+)"/u.exec(svg)?.[1] ?? '';
}

export const ICON_PATHS = {
  'arrow-counter-clockwise': pathData(arrowCounterClockwise),
  plugs: pathData(plugs),
  stop: pathData(stop),
  plus: pathData(plus),
  play: pathData(play),
  trash: pathData(trash),
} as const;

export type IconName = keyof typeof ICON_PATHS;

export function Icon(props: { name: IconName; size?: number; color?: string }) {
  const size = props.size ?? 16;
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 256 256"
      fill={props.color ?? 'currentColor'}
      aria-hidden="true"
      style={{ display: 'inline-block', flexShrink: 0 }}
    >
      <path d={ICON_PATHS[props.name]} />
    </svg>
  );
}
