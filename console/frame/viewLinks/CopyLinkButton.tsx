import { Button } from "@heroui/react";
import { Link2 } from "lucide-react";
import { copyViewLink } from "./viewLink";

/** The drawers' "复制链接": the address of the page with the drawer open. */
export function CopyLinkButton() {
  return (
    <Button size="sm" variant="light" startContent={<Link2 className="size-4" />} onPress={() => void copyViewLink()}>
      复制链接
    </Button>
  );
}
