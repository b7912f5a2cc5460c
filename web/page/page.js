// The status page: the state and the chart read every minute, the frames as they come.
"use strict";

const MaxRows = 100;

function cell(row, text) {
  const td = document.createElement("td");
  td.textContent = text;
  row.appendChild(td);
  return td;
}

function fillTable(id, rows, columns) {
  const body = document.querySelector("#" + id + " tbody");
  body.replaceChildren();
  for (const r of rows) {
    const tr = document.createElement("tr");
    for (const c of columns)
      cell(tr, c(r));
    body.appendChild(tr);
  }
}

function duration(seconds) {
  const d = Math.floor(seconds / 86400), h = Math.floor(seconds % 86400 / 3600), m = Math.floor(seconds % 3600 / 60);
  return (d ? d + " d " : "") + h + " h " + m + " min";
}

function showStatus(s) {
  document.getElementById("names").textContent =
    s.callsign + (s.alias ? " · " + s.alias : "") + (s.subAlias ? " · " + s.subAlias : "");
  document.title = s.callsign + " · Kestrin";
  const link = s.links[0];
  const dl = document.getElementById("status");
  dl.replaceChildren();
  const item = (name, value, cls) => {
    const dt = document.createElement("dt");
    dt.textContent = name;
    const dd = document.createElement("dd");
    dd.textContent = value;
    if (cls) dd.className = cls;
    dl.append(dt, dd);
  };
  item("Version", "Kestrin " + s.version);
  item("Up for", duration(s.uptimeSeconds));
  item("Digipeater", s.digipeater ? "on" : "off", s.digipeater ? "up" : "down");
  item("Link", (link.name ? link.name + ": " : "") + (link.up ? "up" : "down") +
       (link.state ? " (" + link.state + ")" : ""), link.up ? "up" : "down");
  item("Outages", String(link.outages));
  item("Held repeats sent", String(s.heldRepeats));
  if (s.igate)
    item("IGate", s.igate.state + " · gated " + s.igate.gatedUp + " up, " + s.igate.gatedDown + " down");
  fillTable("digis", s.digiStations, [d => d.call, d => d.accepted ? "yes" : "no", d => d.frames, d => d.last]);
  fillTable("sources", s.topSources, [t => t.call, t => t.frames]);
}

let counts = null, airtime = null;

function showChart(c) {
  const when = slot => new Date(slot[0] * 1000);
  const rows = c.slots.map(s => [when(s), s[1], s[2], s[3]]);
  const air = c.slots.map(s => [when(s), s[4]]);
  if (typeof Dygraph === "undefined") {
    document.getElementById("chart").textContent = "The chart library (libjs-dygraphs) is not installed.";
  } else if (!counts) {
    counts = new Dygraph(document.getElementById("chart"), rows, {
      labels: ["Time", "Heard", "Repeated", "Not repeated"], stepPlot: true, legend: "always",
      ylabel: "Frames", colors: ["#3366cc", "#1a6b1a", "#d98000"]});
    airtime = new Dygraph(document.getElementById("airtime"), air, {
      labels: ["Time", "Airtime %"], fillGraph: true, legend: "always", ylabel: "Airtime %", colors: ["#7a3db8"]});
  } else {
    counts.updateOptions({file: rows});
    airtime.updateOptions({file: air});
  }
  const t = c.total;
  document.getElementById("totals").textContent =
    "Total: heard " + t.heard + ", repeated " + t.repeated + ", not repeated " + t.notRepeated;
  document.getElementById("totals").dataset.heard = t.heard;
  document.getElementById("totals").dataset.repeated = t.repeated;
  document.getElementById("totals").dataset.notRepeated = t.notRepeated;
  fillTable("reasons", Object.entries(t.reasons).sort((a, b) => b[1] - a[1]), [r => r[0], r => r[1]]);
}

let lastSeq = 0;

function addFrame(f) {
  if (f.seq <= lastSeq)
    return;
  lastSeq = f.seq;
  const body = document.querySelector("#frames tbody");
  // The frame's row, then one for each further route that took it, as the station's lists show them.
  const rows = [f, ...(f.routes || [])].map(r => {
    const tr = document.createElement("tr");
    tr.className = (r.repeated ? "repeated" : "dropped") + (r === f ? "" : " route");
    tr.dataset.seq = f.seq;
    cell(tr, r.route || r.heard);
    cell(tr, r.done);
    return tr;
  });
  body.prepend(...rows);
  while (body.rows.length > MaxRows)
    body.deleteRow(-1);
}

async function json(path) {
  const answer = await fetch(path, {cache: "no-store"});
  if (!answer.ok)
    throw new Error(path + ": " + answer.status);
  return answer.json();
}

async function refresh() {
  try {
    showStatus(await json("/api/status"));
    showChart(await json("/api/chart"));
  } catch (e) {
    document.getElementById("summary").textContent = "The station does not answer: " + e.message;
    return;
  }
  document.getElementById("summary").textContent = "Read " + new Date().toLocaleTimeString();
}

function follow() {
  const live = document.getElementById("live");
  const feed = new EventSource("/events");
  // At each (re)connection, what was heard while away.
  feed.onopen = () => {
    live.className = "";
    json("/api/frames?since=" + lastSeq).then(f => f.frames.forEach(addFrame), () => {});
  };
  feed.onerror = () => live.className = "off";
  feed.onmessage = event => addFrame(JSON.parse(event.data));
}

refresh();
follow();
setInterval(refresh, 60000);
