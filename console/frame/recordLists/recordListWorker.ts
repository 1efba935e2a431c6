import { serveDecoding } from "../workers/serveDecoding";
import { decodeRecordList } from "./recordListDecodeRequest";

// Parses list answers and compares them with the previous ones off the page's thread (see recordDelta).
serveDecoding(decodeRecordList);
