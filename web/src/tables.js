// What the page and its jobs both know of the commands' tables: the file
// systems that d88fs reads and the formats that d88conv writes.

// The file systems d88fs reads, by the key d88info gives an image that has one.
export const FILE_SYSTEMS = ['fat8', 'fat12', 'hu', 'fbasic'];

// The key of the file system d88info found on `image`, or null.
export function systemOf(image) {
  return FILE_SYSTEMS.find((key) => image[key]) ?? null;
}

// The formats of the table as the page offers them, each d88conv's name for
// it (--to) and the extensions of the file made: a raw dump's the first
// whose geometry its size reads back as the disk's.
export const CONVERSIONS = [
  { to: 'D88', label: 'D88 (.d88)', extensions: ['.d88'] },
  { to: 'raw', label: 'raw dump (.2d, .2dd, .2hd, .hdm or .img, by its geometry)',
    extensions: ['.2d', '.2dd', '.2hd', '.hdm', '.img'] },
  { to: 'FDI', label: 'FDI (.fdi)', extensions: ['.fdi'] },
  { to: 'DCP', label: 'DCP (.dcp)', extensions: ['.dcp'] },
  { to: 'NFD', label: 'NFD, revision 0 (.nfd)', extensions: ['.nfd'] },
  { to: 'NFD-r1', label: 'NFD, revision 1 (.nfd)', extensions: ['.nfd'] },
  { to: 'IMD', label: 'IMD (.imd)', extensions: ['.imd'] },
];

// What the page reads, in the table's words: every format d88conv reads.
export const TAKES = 'D88 (.d88 .d77 .d68 .d98 .88d), raw dumps (.2d .2dd .2hd .hdm .xdf .dup ' +
  '.img), FDI (.fdi), DCP (.dcp .dcu), NFD (.nfd) and IMD (.imd)';

// The extensions of the D88 family, and those of every format of the table.
export const DISK_EXTENSION = /\.(?:d88|d77|d68|d98|88d|2d|2dd|2hd|hdm|xdf|dup|img|fdi|dcp|dcu|nfd|imd)$/i;
