// Stored bytes shown as text in a code page whose characters the library
// gives (its code pages' tables, from the worker), and the names the page's
// selector shows for them.

// What each code page the library knows is for; one it adds later is shown
// by its number alone.
const LABELS = {
  437: "DOS, US",
  737: "DOS, Greek",
  850: "DOS, Western Europe",
  852: "DOS, Central Europe",
  857: "DOS, Turkish",
  860: "DOS, Portuguese",
  861: "DOS, Icelandic",
  863: "DOS, Canadian French",
  865: "DOS, Nordic",
  866: "DOS, Cyrillic",
  1250: "Windows, Central Europe",
  1251: "Windows, Cyrillic",
  1252: "Windows, Western Europe",
};

export const DEFAULT_CODE_PAGE = 437;

export function codePageLabel(number) {
  return LABELS[number] ? `${number} (${LABELS[number]})` : String(number);
}

// A decoder from stored bytes to the text shown for them: bytes below 0x80
// as themselves, each other one as its character among `characters` (the
// code points of bytes 0x80 to 0xFF). Without characters, every byte is
// shown as the character of its own number.
export function makeDecoder(characters) {
  const table = new Array(256);
  for (let i = 0; i < 256; ++i) table[i] = String.fromCharCode(i);
  if (characters) for (let i = 0; i < 128; ++i) table[128 + i] = String.fromCodePoint(characters[i]);
  return (bytes, start = 0, end = bytes.length) => {
    let text = "";
    let plain = start;
    for (let i = start; i < end; ++i) {
      if (bytes[i] >= 0x80) {
        if (i > plain) text += String.fromCharCode.apply(null, bytes.subarray(plain, i));
        text += table[bytes[i]];
        plain = i + 1;
      }
    }
    if (end > plain) {
      for (let i = plain; i < end; i += 8192) {
        text += String.fromCharCode.apply(null, bytes.subarray(i, Math.min(end, i + 8192)));
      }
    }
    return text;
  };
}
