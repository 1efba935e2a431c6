export interface BinaryEntry {
  kind: string;
  platform: string;
  version: string;
  downloadUrl: string;
  sha256?: string | null;
  sizeBytes?: number | null;
  updatedAt: string;
}

export interface BinaryHistoryEntry {
  id?: string | null;
  version: string;
  isCurrent: boolean;
  sizeBytes?: number | null;
  updatedAt: string;
}

export interface EditForm {
  downloadUrl: string;
  sha256: string;
  sizeBytes: string;
  notes: string;
}

export interface PublishForm extends EditForm {
  kind: string;
  platform: string;
  version: string;
  archiveType: string;
}
