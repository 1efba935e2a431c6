// The product this console is; fixed once at start-up before anything renders.

let productId = "";

export function setProductId(id: string): void {
  productId = id;
}

export function getProductId(): string {
  return productId;
}
