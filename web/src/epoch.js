// The header date fixed by ?epoch=N on the page's address: N seconds after
// 1970 in UTC, a whole number as SOURCE_DATE_EPOCH takes it (digits, a minus
// sign before them); NaN (the current local time) when the parameter is
// absent or not a whole number.
export function epochFrom(search) {
  const value = new URLSearchParams(search).get("epoch");
  if (value === null || !/^-?[0-9]+$/.test(value)) return NaN;
  return Number(value);
}
