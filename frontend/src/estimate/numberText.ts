// Figures as the user's locale writes them. A zero keeps no sign: a deduction at no price is
// -0 dollars, and a tiny negative figure rounds to zero; neither reads as "-0" or "$-0.00".
const UP_TO_TWO = new Intl.NumberFormat(undefined, { maximumFractionDigits: 2, signDisplay: 'negative' });
const MONEY = new Intl.NumberFormat(undefined, { minimumFractionDigits: 2, maximumFractionDigits: 2, signDisplay: 'negative' });

/** At most two fraction digits: "12", "1,234.5", "0.33". */
export function formatLocaleNumber(value: number): string {
  return UP_TO_TWO.format(value);
}

/** "$" and two decimals with grouping: "$1,234.50". */
export function formatMoney(value: number): string {
  return `$${MONEY.format(value)}`;
}
