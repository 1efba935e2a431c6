import { serveDecoding } from "../../frame/workers/serveDecoding";
import { decodeRequest } from "./poolDecodeRequest";

// Parses and compares the pool's answers off the page's thread (see poolDecoding).
serveDecoding(decodeRequest);
