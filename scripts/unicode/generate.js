#!/usr/bin/env node
// Writes Lang/Platform/UnicodeTables.cpp, the character-class and casing
// tables of the Unicode 5.2.0 character database, from the npm package
// unicode-5.2.0 (version 0.7.5):
//
//   cd scripts/unicode && npm ci && node generate.js
//
// The build uses the committed output and never runs this script.
//
// The tables are written as runs, which a constexpr function in
// Lang/Platform/UnicodeRuns.h expands at compile time:
//   character classes: {first, flags}, the flags holding from `first` up to
//     the next run's first code point;
//   casing: {first, count, stride, delta}, `count` upper-case code points
//     `stride` apart, each lowered by adding `delta`; every other entry is
//     the code point itself.
'use strict';

const fs = require('fs');
const path = require('path');

const PACKAGE = 'unicode-5.2.0';
const VERSION = '0.7.5';

const CTYPE_SIZE = 195102; // U+0000..U+2FA1D, the last code point with a flag
const CASING_SIZE = 66640; // U+0000..U+1044F, the last code point with a case mapping

const packageJson = require(`${PACKAGE}/package.json`);
if (packageJson.version !== VERSION)
    throw new Error(`${PACKAGE} is version ${packageJson.version}, expected ${VERSION}`);

const load = (kind, name) => require(`${PACKAGE}/${kind}/${name}/code-points.js`);

// The flag of each character class and where its members come from.
const CLASSES = [
    [0x1, 'General_Category', ['Control']],
    [0x2, 'General_Category', ['Connector_Punctuation', 'Dash_Punctuation', 'Open_Punctuation', 'Close_Punctuation',
                               'Initial_Punctuation', 'Final_Punctuation', 'Other_Punctuation']],
    [0x4, 'General_Category', ['Math_Symbol', 'Currency_Symbol', 'Modifier_Symbol', 'Other_Symbol']],
    [0x8, 'General_Category', ['Decimal_Number']],
    [0x10, 'Binary_Property', ['White_Space']],
    [0x20, 'Binary_Property', ['Hex_Digit']],
    [0x40, 'Binary_Property', ['Math']],
    [0x80, 'Binary_Property', ['Alphabetic']],
    [0x100, 'Binary_Property', ['Lowercase']],
    [0x200, 'Binary_Property', ['Uppercase']],
];
const UPPERCASE = 0x200;

const ctype = new Uint32Array(CTYPE_SIZE);
for (const [flag, kind, names] of CLASSES) {
    for (const name of names) {
        for (const c of load(kind, name)) {
            if (c >= CTYPE_SIZE)
                throw new Error(`U+${hex(c)} (${name}) lies beyond the character-class table`);
            ctype[c] |= flag;
        }
    }
}
if (ctype[CTYPE_SIZE - 1] === 0)
    throw new Error('the last entry of the character-class table has no flag: the table is too long');

// Lower-casing by the simple case folding (status C and S): U+0130, which
// folds only fully or by the Turkic rule, maps to itself.
const folding = new Map([...require(`${PACKAGE}/Case_Folding/C/code-points.js`),
                         ...require(`${PACKAGE}/Case_Folding/S/code-points.js`)]);
const casing = new Uint32Array(CASING_SIZE).map((_, c) => c);
let lastMapped = 0;
for (const [from, to] of folding) {
    if (from < CTYPE_SIZE && (ctype[from] & UPPERCASE) === 0)
        continue;
    if (from >= CASING_SIZE || to >= CASING_SIZE)
        throw new Error(`U+${hex(from)} -> U+${hex(to)} lies beyond the casing table`);
    casing[from] = to;
    lastMapped = Math.max(lastMapped, from, to);
}
if (lastMapped !== CASING_SIZE - 1)
    throw new Error(`the last code point with a case mapping is U+${hex(lastMapped)}`);

function hex(n, width = 4) {
    return n.toString(16).toUpperCase().padStart(width, '0');
}

function ctypeRuns() {
    const runs = [];
    for (let c = 0; c < CTYPE_SIZE; ++c)
        if (c === 0 || ctype[c] !== ctype[c - 1])
            runs.push(`{0x${hex(c, 5)}, 0x${hex(ctype[c], 3)}}`);
    return runs;
}

// Greedy: from each changed code point, take the longest run of equal
// deltas with a stride of 1 or 2 (the alternating capitals and small
// letters of the Latin, Greek and Cyrillic extensions).
function casingRuns() {
    const changed = [];
    for (let c = 0; c < CASING_SIZE; ++c)
        if (casing[c] !== c)
            changed.push(c);
    const isChanged = new Set(changed);
    const done = new Set();
    const runs = [];
    for (const first of changed) {
        if (done.has(first))
            continue;
        const delta = casing[first] - first;
        let best = {stride: 1, count: 1};
        for (const stride of [1, 2]) {
            let count = 1;
            for (let c = first + stride; isChanged.has(c) && !done.has(c) && casing[c] - c === delta; c += stride)
                ++count;
            if (count > best.count)
                best = {stride, count};
        }
        for (let k = 0; k < best.count; ++k)
            done.add(first + k * best.stride);
        runs.push(`{0x${hex(first, 5)}, ${best.count}, ${best.stride}, ${delta}}`);
    }
    return runs;
}

function rows(items, perRow) {
    const lines = [];
    for (let i = 0; i < items.length; i += perRow)
        lines.push('    ' + items.slice(i, i + perRow).join(', ') + ',');
    return lines.join('\n');
}

const ctypeList = ctypeRuns();
const casingList = casingRuns();

const output = `// Generated by scripts/unicode/generate.js from the npm package ${PACKAGE},
// version ${VERSION} (General_Category, Binary_Property, Case_Folding). Do not
// edit: change the script and run it again.
#include "Lang/Platform/CharacterClass.h"
#include "Lang/Platform/UnicodeRuns.h"

namespace Lang::Platform {

namespace {

// {first code point, flags}: ${ctypeList.length} runs.
constexpr CtypeRun CTYPE_RUNS[] = {
${rows(ctypeList, 6)}
};

// {first code point, count, stride, delta}: ${casingList.length} runs.
constexpr CasingRun CASING_RUNS[] = {
${rows(casingList, 4)}
};

} // namespace

std::array<std::uint32_t, UCS_CTYPE_SIZE> const UCS_CTYPE_DATA = expandCtypeRuns<UCS_CTYPE_SIZE>(CTYPE_RUNS);
std::array<std::uint32_t, UCS_CASING_SIZE> const UCS_CASING_DATA = expandCasingRuns<UCS_CASING_SIZE>(CASING_RUNS);

} // namespace Lang::Platform
`;

const target = path.join(__dirname, '..', '..', 'Lang', 'Platform', 'UnicodeTables.cpp');
fs.writeFileSync(target, output);
console.log(`wrote ${target}: ${ctypeList.length} class runs, ${casingList.length} casing runs`);
