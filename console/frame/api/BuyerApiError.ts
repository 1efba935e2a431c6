/** A failed response of the buyer API client. */
export class BuyerApiError extends Error {
  readonly status: number;
  readonly code: string;

  constructor(status: number, code: string, message: string) {
    super(message);
    this.name = "BuyerApiError";
    this.status = status;
    this.code = code;
  }
}

interface ErrorBody {
  message?: unknown;
  code?: unknown;
  error?: unknown;
}

function asObject(value: unknown): ErrorBody {
  return value !== null && typeof value === "object" && !Array.isArray(value) ? (value as ErrorBody) : {};
}

/** Maps a failed response body to the error the screens show. */
export function buyerApiErrorFrom(status: number, statusText: string, rawBody: unknown): BuyerApiError {
  const body = asObject(rawBody);
  const nested = typeof body.error === "object" && body.error !== null ? asObject(body.error) : null;
  let code = "UNKNOWN";
  if (nested && typeof nested.code === "string") code = nested.code;
  else if (typeof body.code === "string") code = body.code;
  else if (typeof body.error === "string") code = body.error;

  let message = statusText;
  if (nested && typeof nested.message === "string") message = nested.message;
  else if (Array.isArray(body.message)) message = body.message.map(String).join("; ");
  else if (typeof body.message === "string") message = body.message;
  return new BuyerApiError(status, code, message);
}
