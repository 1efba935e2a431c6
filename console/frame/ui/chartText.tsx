// Text inside the charts in the theme's greys: the chart library's own grey falls below 4.5:1 on
// the dark cards, and legend names drawn in their series colours fall below it on white. The
// series keep their colours in the lines, slices and legend swatches.

export const chartTick = { fontSize: 11, fill: "var(--color-default-500)" };

export const legendName = (name: string) => <span className="text-default-600">{name}</span>;
