// Runs the Khronos glTF validator on each file named on the command line
// (.glb or .gltf; files a .gltf refers to are read relative to it). Prints
// one line per file with the counts of each severity, then every error and
// warning, and the codes of the infos and hints. Exits with 1 when any file
// has an error or a warning or cannot be validated, with 2 on bad arguments.
'use strict';
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

const SEVERITY = ['error', 'warning', 'info', 'hint'];

async function validate(file) {
    const bytes = new Uint8Array(fs.readFileSync(file));
    const report = await validator.validateBytes(bytes, {
        uri: path.basename(file),
        maxIssues: 0, // no limit
        externalResourceFunction: (uri) =>
            new Promise((resolve, reject) => {
                const resource = path.resolve(path.dirname(file), decodeURIComponent(uri));
                fs.readFile(resource, (err, data) => (err ? reject(err.toString()) : resolve(new Uint8Array(data))));
            }),
    });
    const issues = report.issues;
    const info = report.info || {};
    console.log(`${file}: ${issues.numErrors} errors, ${issues.numWarnings} warnings, ${issues.numInfos} infos, ` +
                `${issues.numHints} hints; counted by the validator: ${info.drawCallCount} draw calls, ` +
                `${info.totalTriangleCount} triangles`);
    const quiet = new Map(); // infos and hints: code -> count
    for (const m of issues.messages) {
        if (m.severity <= 1) {
            console.log(`  ${SEVERITY[m.severity]} ${m.code} at ${m.pointer || m.offset || '(file)'}: ${m.message}`);
        } else {
            const key = `${SEVERITY[m.severity]} ${m.code}`;
            quiet.set(key, (quiet.get(key) || 0) + 1);
        }
    }
    for (const [key, count] of quiet) console.log(`  ${key} (${count} times)`);
    return issues.numErrors === 0 && issues.numWarnings === 0;
}

async function main() {
    const files = process.argv.slice(2);
    if (files.length === 0) {
        console.error('usage: node validate.js FILE.glb|FILE.gltf...');
        return 2;
    }
    let clean = true;
    for (const file of files) {
        try {
            if (!(await validate(file))) clean = false;
        } catch (e) {
            console.log(`${file}: cannot be validated: ${e}`);
            clean = false;
        }
    }
    return clean ? 0 : 1;
}

main().then((status) => process.exit(status));
